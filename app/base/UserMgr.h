#pragma once

// The program's users: names with salted password hashes (libsodium's crypto_pwhash_str) in
// $XDG_CONFIG_HOME/korvane/users.ini, a file only its owner may read, mirrored in memory in
// name order (16-bit code units). Each user is a section named after the name's bytes in
// hex, so that names differing only in letter case stay two users. "admin" is the
// administrator. Nothing logs a user in, so the current user's name stays empty.

#include <QString>
#include <map>

#include "MutexLock.h"
#include "ShellFunctions.h"

class CUserMgr {
public:
    // Name to password hash, in code-unit order.
    using UserMap = std::map<QString, QString, WideStringLess>;
    static constexpr int kMaxNameLength = 16;

    // The process-wide store, loaded on first use.
    static CUserMgr* Instance();
    static void Release();
    static QString DefaultUsersFilePath();

    // A store over the given file (the default one when empty), loaded at once.
    explicit CUserMgr(const QString& usersFile = QString());
    virtual ~CUserMgr() = default;
    CUserMgr(const CUserMgr&) = delete;
    CUserMgr& operator=(const CUserMgr&) = delete;

    // Adds the users of the file to the store (a name already held keeps its entry).
    void LoadUsers();
    // Stores the user with a new hash of the password, in the file and in memory together;
    // false (nothing changed) for an invalid name or when the file cannot be written.
    bool SetUser(const QString& name, const QString& password);
    // False when the file holds no such user or cannot be written.
    bool DeleteUser(const QString& name);
    void GetUsers(UserMap& users) const;
    bool IsAdministrator(const QString& name) const;
    bool IsCurrentUser(const QString& name) const;
    QString GetCurrentUser() const;
    // Nothing in the program logs a user in, so nothing calls this but the tests of the
    // windows that depend on who is logged in.
    void SetCurrentUser(const QString& name);

    // 1 to 16 characters, none of them a control character.
    static bool IsValidUserName(const QString& name);

private:
    mutable CMutexLock m_lock;
    UserMap m_users;
    QString m_administrator = QStringLiteral("admin");
    QString m_currentUser;
    QString m_path;
};
