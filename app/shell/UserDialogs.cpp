/*
 * Helpers shared by the user dialogs: they resolve the user store, allow user management only for
 * the administrator, and scrub password text.
 */
#include "UserDialogs.h"

#include "AppMessageBox.h"
#include "UserMgr.h"

namespace {
// "Only the administrator can manage users."
constexpr int kTextAdministratorOnly = 93103;
}  // namespace

CUserMgr* UserStoreOrDefault(CUserMgr* users) {
    return users ? users : CUserMgr::Instance();
}

bool CheckAdministrator(CUserMgr* users, QWidget* parent) {
    if (users->IsAdministrator(users->GetCurrentUser()))
        return true;
    AfxMessageBox(kTextAdministratorOnly, MB_OK, parent);
    return false;
}

void WipeText(QString* text) {
    // This overwrites the characters before clear() empties the string, so the old text is not
    // only released.
    text->fill(QChar(u'\0'));
    text->clear();
}
