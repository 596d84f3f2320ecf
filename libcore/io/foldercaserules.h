#pragma once

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How names compare inside a folder. On Linux each mounted file system has its own rule, and
// some (ext4, f2fs, tmpfs) fold case in single folders only: a FAT stick, an exFAT card or an
// SMB share finds "Song.mp3" under "SONG.MP3" while the disk beside it does not. A run of
// checks (a preview of thousands of names) keeps one object, so that each folder is asked
// once; a folder that does not exist yet follows the nearest existing folder above it, as
// the folders made in it will.
class FolderCaseRules
{
public:
    // What a folder answers, for tests: takes the folder as the caller gave it. Without a
    // stand-in the file system is asked.
    using StandIn = std::function<Qt::CaseSensitivity(const QString &folder)>;
    static void setStandIn(StandIn standIn);

    // While a scope lives, the free functions below use its rules on its thread, so that a
    // worker's run asks each folder once without handing an object through every call.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        FolderCaseRules &rules() { return *m_rules; }

    private:
        FolderCaseRules *m_rules;
        FolderCaseRules *m_previous;
    };
    // The rules of the thread's innermost scope; null outside every scope.
    static FolderCaseRules *current();
    // Asks the question of the current scope's rules, or of rules made for this one question.
    template <typename Question>
    static auto ask(Question question)
    {
        if (FolderCaseRules *rules = current())
            return question(*rules);
        FolderCaseRules once;
        return question(once);
    }

    // The rule for the names inside the folder.
    Qt::CaseSensitivity sensitivity(const QString &folder);
    // The path with each name lower-cased where the folder holding it folds case: two paths
    // with one key reach one entry.
    QString key(const QString &path);
    // Whether two spellings reach one entry by their names (nothing needs to exist).
    bool samePath(const QString &a, const QString &b);
    // Whether the path lies below the folder (not the folder itself).
    bool isInside(const QString &path, const QString &folder);
    // Whether two spellings that differ at most in case reach one existing entry, as the disk
    // says (one device and inode, or where a FUSE driver numbers spellings apart, one listed
    // name): never by the rules above, which may fold what the disk keeps apart. A file never
    // clashes with itself.
    bool sameEntry(const QString &a, const QString &b);
    // Whether an entry (a dangling link included) answers to the path, also under another
    // case where its folder folds case.
    bool exists(const QString &path);
    // Whether nothing but the entry at owner answers to the path in the disk's own lookup: a
    // name our rule folds onto another file's, where the disk keeps them apart, is free.
    bool isFreeFor(const QString &path, const QString &owner);
    // The path's last name as its folder lists it, where the folder folds case and lists one
    // name in any case of it; otherwise the name as given.
    QString storedName(const QString &path);

    // The rule that the names of a folder prove: the first name whose spelling in other case
    // is not listed itself decides by whether that spelling reaches an entry. Nothing when no
    // name can tell (no entries, no letters).
    static std::optional<Qt::CaseSensitivity> ruleFromNames(const QString &folder, const QStringList &names);

private:
    Qt::CaseSensitivity askDisk(const QString &folder);
    QString folderKey(const QString &folder);

    QHash<QString, Qt::CaseSensitivity> m_folders;
    QHash<quint64, Qt::CaseSensitivity> m_devices;
    QHash<QString, QString> m_folderKeys;
    // Per folding folder (by key), its names by their lower-cased forms.
    const QMultiHash<QString, QString> &foldedNames(const QString &folder);
    QHash<QString, QMultiHash<QString, QString>> m_foldedNames;
};

// One-off questions by the same rules: inside a scope with its rules, otherwise asking the
// file system afresh. Spellings that are equal, or differ in more than case, need no question.
Qt::CaseSensitivity folderCaseSensitivity(const QString &folder);
QString pathCaseKey(const QString &path);
bool isSamePath(const QString &a, const QString &b);
bool isPathInside(const QString &path, const QString &folder);
