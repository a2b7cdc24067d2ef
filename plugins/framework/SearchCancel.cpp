#include "SearchCancel.h"

namespace {

// Each searching thread has its own check: two searches of one plug-in may run at once.
thread_local AVFILE_SearchCancelCallBack t_check = nullptr;
thread_local void* t_user = nullptr;

}  // namespace

void SetSearchCancel(AVFILE_SearchCancelCallBack check, void* user) {
    t_check = check;
    t_user = check ? user : nullptr;
}

bool SearchCancelled() {
    return t_check && t_check(t_user) != 0;
}
