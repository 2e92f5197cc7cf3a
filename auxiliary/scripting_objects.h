#pragma once

#include "platform/base/error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TDGroup;
class TDLibrary;
class TDLibraryObject;
class TDScriptingHost;
class TDTask;

// The library as scripts see it, without the bus: the application's special groups, selections and
// timer; groups and tasks found by UID with their properties, made, moved and deleted. Every refusal is
// checked before anything changes; every change is one undo step, named as the menus name it, and is
// shown at once. Values cross as plain variants: text, numbers, flags, dates as ISO 8601 text ("" for
// none), and objects as object variants (platform::objectVariant). Main thread.
class TDScriptingObjects final {
public:
    // A property as scripts read and write it. `signature`: the D-Bus type of its value.
    struct Property {
        QString name;
        QString signature;
        bool writable = false;
    };

    // The attributes of the character at an index of the notes, and the range around it that shares
    // them, counted as replaceInNotes counts.
    struct NotesAttributes {
        QVariantMap attributes;
        qsizetype start = 0;
        qsizetype length = 0;
    };

    // Longer than any note a person writes, short enough that a runaway script cannot bloat the library.
    static constexpr qsizetype kMaximumNotesLength = 1 << 20;

    explicit TDScriptingObjects(TDScriptingHost& host);

    TDScriptingHost& host() const { return m_host; }
    // Errors 9003 while no library is open or the UID names nothing of the kind.
    Result<TDGroup*> group(const QString& uid) const;
    Result<TDTask*> task(const QString& uid) const;

    // The application.
    // "Inbox", "TodayList", "UpcomingList", "FoldersGroup", "TagsGroup", "ArchiveGroup".
    static const QStringList& specialGroupNames();
    Result<TDGroup*> specialGroup(const QString& name) const;
    QList<TDTask*> selection() const;
    // Tasks only (9004, nothing changes); the first is revealed, then selected with the others.
    Status setSelection(const QList<TDLibraryObject*>& objects);
    TDGroup* selectedGroup() const;
    Status setSelectedGroup(TDGroup* group);
    // The timed task; nullptr when the timer is not active or has paused.
    TDTask* timingTask() const;
    // Error 9011 when the save failed.
    Status save();
    void stopTiming();
    void pauseOrResumeTiming();

    // Several objects at once: every object is checked first.
    Status move(const QList<TDLibraryObject*>& objects, TDLibraryObject* destination, qsizetype index);
    Status remove(const QList<TDLibraryObject*>& objects);

    // Groups.
    static const QList<Property>& groupPropertyList();
    Result<QVariant> groupProperty(TDGroup* group, const QString& name) const;
    Status setGroupProperty(TDGroup* group, const QString& name, const QVariant& value);
    QList<TDGroup*> subgroups(TDGroup* group) const;
    // A group's own tasks in their stored order, whatever a window filters or sorts (a folder has
    // none).
    QList<TDTask*> tasks(TDGroup* group) const;
    // `kind`: "folder" or "list"; inside a folder at the index (-1: at the end); an empty title is
    // the menu's "New Folder" or "New List".
    Result<TDGroup*> makeGroup(TDGroup* parent, const QString& kind, const QString& title, qsizetype index);
    // Every task of the group's tree (tasks of a folder's lists, subtasks too) with the named properties.
    Result<QMap<QString, QVariantMap>> taskProperties(TDGroup* group, const QStringList& names) const;

    // Tasks.
    static const QList<Property>& taskPropertyList();
    Result<QVariant> taskProperty(TDTask* task, const QString& name) const;
    Status setTaskProperty(TDTask* task, const QString& name, const QVariant& value);
    // In their stored order, as tasks() answers.
    QList<TDTask*> subtasks(TDTask* task) const;
    // A task from the properties (the task properties' names as written, or the import dictionary's
    // keys in any case; 9010 for any other name, making nothing) in the list or task at the index
    // (-1: at the end).
    Result<TDTask*> makeTask(TDLibraryObject* container, const QVariantMap& properties, qsizetype index);
    // 9010 for a task the timer refuses (completed, canceled, or with subtasks); it beeps as for the
    // person.
    Status beginTiming(TDTask* task);
    // The file attached at the end of the notes; 9010, changing nothing, for a path where no file is.
    Status addAttachment(TDTask* task, const QString& path);
    // Replaces `length` characters of the notes from `start` with plain text in the style of the text
    // before them; the rest keeps its styles and attachments. Characters are counted in the notes' text,
    // a character outside the basic plane once and an attached file as one character (U+FFFC), so
    // without attachments they are those of the "Notes" property. 9010 for a range outside the notes or
    // text typing would not accept.
    Status replaceInNotes(TDTask* task, qsizetype start, qsizetype length, const QString& text);
    // The notes' attributes (TDScriptingNotesTextStorage::attributeNames()) at the index; 9010 past the
    // end.
    Result<NotesAttributes> notesAttributes(TDTask* task, qsizetype index) const;
    // Sets the attributes given over the range, the others staying, as one undo step; 9010 for a range
    // outside the notes or a value the attribute does not take, changing nothing.
    Status setNotesAttributes(TDTask* task, qsizetype start, qsizetype length, const QVariantMap& attributes);

    // The checks typed input gets: no control characters but tabs and line breaks, and a length limit.
    static Status validateTitle(const QString& title);
    static Status validateNotes(const QString& notes);

private:
    TDLibrary* p_library() const;

    TDScriptingHost& m_host;
};
