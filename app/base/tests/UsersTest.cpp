/*
 * Tests for CUserMgr. Each test builds a store on a file in a fresh temporary folder and changes
 * it through SetUser and DeleteUser. It then checks both the map GetUsers returns and a second
 * CUserMgr loaded from the same file, so every change must reach memory and disk together. Stored
 * values are checked with libsodium's crypto_pwhash_str_verify, so they must be libsodium
 * password-hash strings. The last test only touches the process-wide instance and releases it
 * again.
 */
#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "UserMgr.h"

using testsupport::ReadFileText;
using testsupport::TempDir;

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Converts the hash to Latin-1 so libsodium gets a null-terminated C string. Returns true only
// when crypto_pwhash_str_verify reports a match, which it signals with 0.
bool Verifies(const QString& hash, const std::string& password) {
    const QByteArray h = hash.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), password.data(), password.size()) == 0;
}

}  // namespace

TEST(Users, PasswordsAreStoredAsSaltedHashesInAnOwnerOnlyFile) {
    // libsodium must be initialised before Verifies calls it; sodium_init returns -1 on failure
    // and 0 or 1 otherwise.
    ASSERT_GE(sodium_init(), 0);
    TempDir dir;
    // The "korvane" folder does not exist yet, so SetUser has to create it before it writes the
    // file.
    const std::string path = dir.file("korvane/users.ini");
    CUserMgr users(Q(path));
    ASSERT_TRUE(users.SetUser(QStringLiteral("b"), QStringLiteral("pass-b")));
    // Both users share one password, so the differing hashes checked below can only come from
    // separate salts.
    ASSERT_TRUE(users.SetUser(QStringLiteral("A"), QStringLiteral("pass-b")));

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the permission bits are compared: 0600 means read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFileText(path).find("pass-b"), std::string::npos) << "no password text";

    CUserMgr::UserMap map;
    users.GetUsers(map);
    ASSERT_EQ(map.size(), 2u);
    // Names sort by plain code-unit order, and 'A' (0x41) comes before 'b' (0x62).
    EXPECT_EQ(map.begin()->first, QStringLiteral("A")) << "capital A sorts before b";
    EXPECT_TRUE(Verifies(map[QStringLiteral("A")], "pass-b"));
    EXPECT_FALSE(Verifies(map[QStringLiteral("A")], "PASS-B"));
    EXPECT_NE(map[QStringLiteral("A")], map[QStringLiteral("b")]) << "each hash has its own salt";

    CUserMgr again(Q(path));
    CUserMgr::UserMap loaded;
    again.GetUsers(loaded);
    // A store freshly loaded from the file yields the same names and the very same hash strings.
    EXPECT_EQ(loaded, map);
}

TEST(Users, ChangingAPasswordUpdatesStoreAndFileTogether) {
    TempDir dir;
    const std::string path = dir.file("users.ini");
    CUserMgr users(Q(path));
    ASSERT_TRUE(users.SetUser(QStringLiteral("Op"), QStringLiteral("one")));
    // Setting an existing name replaces its hash rather than adding a second entry, so the size
    // stays 1.
    ASSERT_TRUE(users.SetUser(QStringLiteral("Op"), QStringLiteral("two")));
    CUserMgr::UserMap map;
    users.GetUsers(map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(Verifies(map[QStringLiteral("Op")], "two"));
    CUserMgr::UserMap loaded;
    CUserMgr(Q(path)).GetUsers(loaded);
    EXPECT_TRUE(Verifies(loaded[QStringLiteral("Op")], "two"));
}

TEST(Users, NamesCompareExactly) {
    TempDir dir;
    CUserMgr users(Q(dir.file("users.ini")));
    ASSERT_TRUE(users.SetUser(QStringLiteral("op"), QStringLiteral("x")));
    ASSERT_TRUE(users.SetUser(QStringLiteral("OP"), QStringLiteral("y")));
    // Spaces and the characters ']', '=' and ';' must survive the round trip through the file.
    ASSERT_TRUE(users.SetUser(QStringLiteral(" op ]=;"), QStringLiteral("z")));
    CUserMgr::UserMap loaded;
    CUserMgr(Q(dir.file("users.ini"))).GetUsers(loaded);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_TRUE(loaded.count(QStringLiteral(" op ]=;")));
    EXPECT_TRUE(users.DeleteUser(QStringLiteral("OP")));
    // GetUsers must replace the map's contents: `loaded` held three names, and only two remain
    // after the call.
    users.GetUsers(loaded);
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded.count(QStringLiteral("op")));

    // The administrator name is matched exactly, so case changes, a trailing space and the empty
    // name all fail.
    EXPECT_TRUE(users.IsAdministrator(QStringLiteral("admin")));
    for (const char* name : {"Admin", "ADMIN", "admin ", ""})
        EXPECT_FALSE(users.IsAdministrator(QLatin1String(name))) << name;
    EXPECT_EQ(users.GetCurrentUser(), QString());
    EXPECT_FALSE(users.IsCurrentUser(QStringLiteral("admin")));
}

TEST(Users, DeletingAMissingUserIsFalseAndChangesNothing) {
    TempDir dir;
    const std::string path = dir.file("users.ini");
    CUserMgr users(Q(path));
    // Deleting from a store whose file does not exist yet is also false.
    EXPECT_FALSE(users.DeleteUser(QStringLiteral("nobody"))) << "no file yet";
    ASSERT_TRUE(users.SetUser(QStringLiteral("op"), QStringLiteral("x")));
    const std::string before = ReadFileText(path);
    EXPECT_FALSE(users.DeleteUser(QStringLiteral("nobody")));
    // "Op" differs from the stored "op" only in case, so nothing is deleted and the file stays
    // byte for byte the same.
    EXPECT_FALSE(users.DeleteUser(QStringLiteral("Op")));
    EXPECT_EQ(ReadFileText(path), before);
    CUserMgr::UserMap map;
    users.GetUsers(map);
    EXPECT_EQ(map.size(), 1u);
}

TEST(Users, InvalidNamesAreRefused) {
    TempDir dir;
    const std::string path = dir.file("users.ini");
    CUserMgr users(Q(path));
    // Refused names: empty, 17 characters long, and names holding a newline, tab, bell or U+2028
    // line separator.
    const QString cases[] = {QString(),
                             QString(17, QLatin1Char('n')),
                             QStringLiteral("a\nb"),
                             QStringLiteral("tab\there"),
                             QStringLiteral("bell\a"),
                             QString::fromUtf8("line\u2028sep")};
    for (const QString& name : cases)
        EXPECT_FALSE(users.SetUser(name, QStringLiteral("x"))) << name.toStdString();
    // No refused name may create the file.
    EXPECT_FALSE(QFile::exists(Q(path)));
    // Sixteen characters is accepted where seventeen was refused, so sixteen is the upper limit;
    // non-ASCII letters are allowed too.
    EXPECT_TRUE(users.SetUser(QString(16, QLatin1Char('n')), QStringLiteral("x")));
    EXPECT_TRUE(users.SetUser(QString::fromUtf8("\u7528\u6237"), QStringLiteral("x")));
}

TEST(Users, AFileThatCannotBeWrittenLeavesTheStoreAsItWas) {
    TempDir dir;
    const std::string path = dir.file("users.ini");
    // A folder sits at the file's path, so every attempt to write the file fails.
    QDir().mkpath(Q(path));  // a folder where the file goes
    CUserMgr users(Q(path));
    EXPECT_FALSE(users.SetUser(QStringLiteral("op"), QStringLiteral("x")));
    CUserMgr::UserMap map;
    users.GetUsers(map);
    // The failed SetUser must leave nothing behind in memory.
    EXPECT_TRUE(map.empty());
}

TEST(Users, TheProcessStoreUsesTheConfigFolder) {
    EXPECT_TRUE(CUserMgr::DefaultUsersFilePath().endsWith(QStringLiteral("/korvane/users.ini")));
    CUserMgr* store = CUserMgr::Instance();
    EXPECT_EQ(store, CUserMgr::Instance());
    // Release drops the process-wide store so later tests start without it.
    CUserMgr::Release();
}
