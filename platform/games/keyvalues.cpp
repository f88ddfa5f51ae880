/*
 * Parses key-value text into a tree of KeyValues. A Reader splits the bytes into tokens (quoted or
 * bare strings, braces, end of text, or a broken quote), and readBlock pairs each key with either
 * a string value or a nested block that it reads by recursing. parseKeyValues starts from a root
 * block that must run to the end of the text, and child looks keys up afterwards. Nesting deeper
 * than 64 blocks fails the whole parse.
 */
#include "platform/games/keyvalues.h"

namespace {

class Reader
{
public:
    explicit Reader(const QByteArray &text) : m_text(text) {}

    enum class Token { String, Open, Close, End, Bad };

    // Blanks and // comments are skipped first. The string is written only for a String token, and
    // braces are consumed as Open or Close.
    Token next(QString &string)
    {
        skipBlanksAndComments();
        if (m_at >= m_text.size())
            return Token::End;
        const char c = m_text[m_at];
        if (c == '{' || c == '}') {
            ++m_at;
            return c == '{' ? Token::Open : Token::Close;
        }
        return c == '"' ? quoted(string) : bare(string);
    }

private:
    void skipBlanksAndComments()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++m_at;
            } else if (c == '/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '/') {
                while (m_at < m_text.size() && m_text[m_at] != '\n')
                    ++m_at;
            } else {
                return;
            }
        }
    }

    Token quoted(QString &string)
    {
        QByteArray bytes;
        for (++m_at; m_at < m_text.size(); ++m_at) {
            char c = m_text[m_at];
            if (c == '"') {
                ++m_at;
                string = QString::fromUtf8(bytes);
                return Token::String;
            }
            // An escape turns \n and \t into a newline and a tab, and keeps any other escaped byte
            // as itself, so \" adds a quote. A backslash that is the last byte is kept as it is.
            if (c == '\\' && m_at + 1 < m_text.size()) {
                c = m_text[++m_at];
                c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
            }
            bytes += c;
        }
        return Token::Bad; // the text ended inside quotes
    }

    Token bare(QString &string)
    {
        const qsizetype start = m_at;
        // A bare string stops at a blank, a brace or a quote, so abc{ gives "abc" and leaves the
        // brace for the next call. It always holds at least one byte.
        while (m_at < m_text.size() && !QByteArrayView(" \t\r\n{}\"").contains(m_text[m_at]))
            ++m_at;
        string = QString::fromUtf8(m_text.mid(start, m_at - start));
        return Token::String;
    }

    // Only a reference is held, so the text must outlive the Reader.
    const QByteArray &m_text;
    qsizetype m_at = 0;
};

// Reads keys into block until its closing brace (or the end of the text, for the outermost).
bool readBlock(Reader &reader, KeyValues &block, bool outermost, int depth)
{
    // Bounds the recursion on deeply nested text.
    if (depth > 64)
        return false;
    QString key;
    for (;;) {
        switch (reader.next(key)) {
        case Reader::Token::End:
            // End is well formed only for the root and Close only inside a block, so an unclosed
            // block, or a stray brace at the top, fails.
            return outermost;
        case Reader::Token::Close:
            return !outermost;
        case Reader::Token::Open:
        case Reader::Token::Bad:
            return false;
        case Reader::Token::String:
            break;
        }
        KeyValues entry;
        entry.key = key;
        QString value;
        switch (reader.next(value)) {
        case Reader::Token::String:
            entry.value = value;
            break;
        case Reader::Token::Open:
            if (!readBlock(reader, entry, false, depth + 1))
                return false;
            break;
        default:
            return false;
        }
        // Repeated keys are all kept, in the order they appear.
        block.children.push_back(std::move(entry));
    }
}

} // namespace

// Returns a pointer into children, which stays valid only while children is unchanged.
const KeyValues *KeyValues::child(QStringView name) const
{
    for (const KeyValues &entry : children) {
        if (entry.key.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

std::optional<KeyValues> parseKeyValues(const QByteArray &text)
{
    Reader reader(text);
    KeyValues root;
    if (!readBlock(reader, root, true, 0))
        return std::nullopt;
    return root;
}
