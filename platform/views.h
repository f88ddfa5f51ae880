#pragma once

#include <QString>

// The controls that the program's logic reads and writes, seen without their widgets.

class Caption
{
public:
    virtual ~Caption() = default;
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
};

class FolderView
{
public:
    virtual ~FolderView() = default;
    virtual QString path() const = 0;
    // Throws PlatformError, and changes nothing, when the folder does not exist. Raises the
    // change notification before it returns whenever the path changes.
    virtual void setPath(const QString &path) = 0;
};

class FileView
{
public:
    virtual ~FileView() = default;
    // Either setter lists the folder again at once. A folder that cannot be listed gives
    // an empty list.
    virtual void setPath(const QString &path) = 0;
    virtual QString path() const = 0;
    virtual void setPattern(const QString &pattern) = 0;
    virtual QString pattern() const = 0;
    virtual int count() const = 0;
    // The bare name of the selected file, or empty text.
    virtual QString selectedName() const = 0;
};

class ListBox
{
public:
    virtual ~ListBox() = default;
    virtual void addItem(const QString &text) = 0;
    virtual int count() const = 0;
    virtual QString item(int index) const = 0;
    virtual void setTop(int twips) = 0;
};

class WindowOps
{
public:
    virtual ~WindowOps() = default;
    virtual void hide() = 0;
    // Shows the window again where it was, still above other windows.
    virtual void show() = 0;
    // Closes the window for good.
    virtual void unload() = 0;
};
