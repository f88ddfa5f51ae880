#pragma once

// The names Windows allows for files and folders: the program's names are Windows names, and
// the host's names are measured by the same rule.
namespace WindowsNames {

// Characters that Windows allows in no file or folder name.
constexpr bool isForbidden(char16_t c)
{
    switch (c) {
    case u'"': case u'*': case u':': case u'<': case u'>': case u'?': case u'|': case u'\\':
        return true;
    default:
        return c < 32;
    }
}

} // namespace WindowsNames
