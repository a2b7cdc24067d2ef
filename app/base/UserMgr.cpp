/*
 * Keeps users and their password hashes in an INI file and mirrors them in a map. Each write goes
 * to the file first, and the map changes only after the save succeeds. A section name is a prefix
 * plus the hex of the user name's UTF-8 bytes; NameOf reverses that on load and skips sections it
 * cannot decode. One mutex guards creating and deleting the shared instance, and each store has
 * its own lock for the file and the map.
 */
#include "UserMgr.h"

#include <sodium.h>
#include <mutex>

#include "AutoLock.h"
#include "FileUtil.h"
#include "IniFile.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "PrivateFile.h"

namespace {

std::mutex g_instanceLock;
CUserMgr* g_instance = nullptr;

const char kSectionPrefix[] = "user-";

std::string SectionOf(const QString& name) {
    // e.g. "Al" has the bytes 41 6C and becomes "user-416c".
    return kSectionPrefix + name.toUtf8().toHex().toStdString();
}

// The name a section stands for; empty when the section is no user's.
QString NameOf(const std::string& section) {
    const std::string prefix = kSectionPrefix;
    // A section holding only the prefix, or another prefix, is no user's.
    if (section.size() <= prefix.size() || section.compare(0, prefix.size(), prefix) != 0)
        return QString();
    const QByteArray hex = QByteArray::fromStdString(section.substr(prefix.size()));
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return QString();
    }
    return QString::fromUtf8(QByteArray::fromHex(hex));
}

bool SodiumReady() {
    // The static local runs sodium_init once; a failure keeps this false for the whole process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

CUserMgr* CUserMgr::Instance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    // The instance is created on first use, under the lock. After Release, the next call builds a
    // fresh one from the file.
    if (!g_instance)
        g_instance = new CUserMgr;
    return g_instance;
}

void CUserMgr::Release() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

QString CUserMgr::DefaultUsersFilePath() {
    return QString::fromStdString(XdgConfigFolder() + "users.ini");
}

CUserMgr::CUserMgr(const QString& usersFile)
    : m_path(usersFile.isEmpty() ? DefaultUsersFilePath() : usersFile) {
    LoadUsers();
}

bool CUserMgr::IsValidUserName(const QString& name) {
    // size counts UTF-16 units, so a character above U+FFFF uses two of the 16.
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (QChar c : name) {
        // Other_Control covers the C0 and C1 control codes; the line and paragraph separators are
        // tested apart because they lie outside that category.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

void CUserMgr::LoadUsers() {
    CAutoLock lock(&m_lock);
    IniFile file;
    // A missing or unreadable file leaves the store as it was.
    if (!file.Load(m_path.toStdString()))
        return;
    for (const std::string& section : file.Sections()) {
        const QString name = NameOf(section);
        const std::string hash = file.GetString(section, "PASSWORD", "");
        // Sections that decode to an invalid name or hold no hash are skipped; emplace keeps an
        // entry already held.
        if (!IsValidUserName(name) || hash.empty())
            continue;
        m_users.emplace(name, QString::fromStdString(hash));
    }
}

bool CUserMgr::SetUser(const QString& name, const QString& password) {
    if (!IsValidUserName(name)) {
        KLOG(2,
             "users: a name that is empty, longer than %d characters or holds control "
             "characters is not stored",
             kMaxNameLength);
        return false;
    }
    if (!SodiumReady())
        return false;
    const QByteArray secret = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The hash is computed before m_lock is taken, so the lock is not held while hashing.
    if (crypto_pwhash_str(hash, secret.constData(), static_cast<unsigned long long>(secret.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        KLOG(2, "users: the password could not be hashed (out of memory)");
        return false;
    }
    CAutoLock lock(&m_lock);
    const std::string path = m_path.toStdString();
    // The folder is created so that the first save can succeed.
    CreateFolderPath(PathFolder(path));
    IniFile file;
    // Load's result is ignored: a missing file starts empty and gets the new user.
    file.Load(path);
    const std::string section = SectionOf(name);
    if (!file.SetString(section, "NAME", name.toStdString()) ||
        !file.SetString(section, "PASSWORD", hash) || !PrepareOwnerOnlyFile(path) ||
        !file.SaveAs(path)) {
        KLOG(2, "users: %s could not be written", path.c_str());
        return false;
    }
    // The map changes only after the save, so a failed write leaves memory as it was.
    m_users[name] = QString::fromLatin1(hash);
    return true;
}

bool CUserMgr::DeleteUser(const QString& name) {
    CAutoLock lock(&m_lock);
    const std::string path = m_path.toStdString();
    IniFile file;
    // Deletion goes by the file: a name absent from it returns false and the map is left as is.
    if (!file.Load(path) || !file.DeleteSection(SectionOf(name)))
        return false;
    if (!PrepareOwnerOnlyFile(path) || !file.SaveAs(path)) {
        KLOG(2, "users: %s could not be written", path.c_str());
        return false;
    }
    m_users.erase(name);
    return true;
}

void CUserMgr::GetUsers(UserMap& users) const {
    CAutoLock lock(&m_lock);
    // The whole map is copied under the lock.
    users = m_users;
}

bool CUserMgr::IsAdministrator(const QString& name) const {
    // An exact comparison, so "Admin" is not the administrator.
    return name == m_administrator;
}

bool CUserMgr::IsCurrentUser(const QString& name) const {
    return name == m_currentUser;
}

QString CUserMgr::GetCurrentUser() const {
    return m_currentUser;
}

void CUserMgr::SetCurrentUser(const QString& name) {
    m_currentUser = name;
}
