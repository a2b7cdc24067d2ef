#pragma once

// What the two user dialogs share.

#include <QString>

class CUserMgr;
class QWidget;

// The store the dialogs work on: `users`, or the program's when null.
CUserMgr* UserStoreOrDefault(CUserMgr* users);
// True when the current user is the administrator; otherwise tells the operator that only
// the administrator manages users and returns false.
bool CheckAdministrator(CUserMgr* users, QWidget* parent);
// Overwrites the characters of a text that held a password, then empties it.
void WipeText(QString* text);
