// The exported functions: the installed-driver list and a table of non-zero 32-bit
// connection handles. No failure crosses the library boundary other than as a result code.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ConnectionText.h"
#include "Utf16Text.h"
#include "WorkbookConnection.h"
#include "Xlsxodbc.h"

namespace {

// Guards g_connections and g_lastHandle. It is held only for lookups and changes to the table,
// never while a connection works, so a long Close on one handle does not block the others.
std::mutex g_tableLock;
// Held as shared_ptr so that a call which has found a connection keeps it alive if another thread
// disconnects the handle meanwhile; the connection's own mutex serialises its calls.
std::map<uint32_t, std::shared_ptr<CWorkbookConnection>> g_connections;
uint32_t g_lastHandle = 0;
// Why this thread's last connect failed.
thread_local std::string t_connectError;

// Returns a copy of the pointer taken under the lock; null for any unknown handle, including 0,
// which is never put in the table.
std::shared_ptr<CWorkbookConnection> Find(XLSXODBC_HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_connections.find(handle);
    return it == g_connections.end() ? nullptr : it->second;
}

// Any exception, such as a failed allocation in the string work, becomes XLSXODBC_FAIL so that it
// never leaves an extern "C" function.
template <class F>
int32_t Guarded(F&& body) {
    try {
        return body();
    } catch (...) {
        return XLSXODBC_FAIL;
    }
}

}  // namespace

XLSXODBC_API int32_t SQLGetInstalledDriversW(char16_t* buffer, uint16_t bufferMax,
                                             uint16_t* bufferOut) {
    const std::u16string name = XLSXODBC_DRIVER_NAME;
    // The name, its NUL and the list's NUL.
    const size_t needed = name.size() + 2;
    // The length is reported even when the buffer is too small, so a caller can size a second
    // call; for a name of n characters it is n + 1, and n + 2 are needed.
    if (bufferOut)
        *bufferOut = static_cast<uint16_t>(needed - 1);
    if (!buffer || bufferMax < needed)
        return 0;
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    buffer[name.size() + 1] = 0;
    return 1;
}

XLSXODBC_API int32_t XLSXODBC_Connect(const char16_t* connection, int32_t options,
                                      XLSXODBC_HANDLE* handle) {
    return Guarded([&]() -> int32_t {
        if (!handle)
            return XLSXODBC_FAIL;
        *handle = 0;
        // Cleared so that GetErrorText with handle 0 does not report an older failure after this
        // call.
        t_connectError.clear();
        auto fail = [](const std::string& why) {
            t_connectError = why;
            return XLSXODBC_FAIL;
        };
        if (options != 0 && options != XLSXODBC_NO_DIALOG)
            return fail("unknown connect options");
        std::string text;
        if (!Utf16ToUtf8(Utf16FromPointer(connection), &text))
            return fail("the connection text is no valid UTF-16");
        ConnectionRequest request;
        std::string error;
        if (!ParseConnectionText(text, &request, &error))
            return fail(error);
        std::u16string driver;
        // The name is compared exactly, case included, after conversion back to UTF-16.
        if (!Utf8ToUtf16(request.driver, &driver) || driver != XLSXODBC_DRIVER_NAME)
            return fail("no driver " + request.driver);
        auto connectionObject = std::make_shared<CWorkbookConnection>();
        // Opened outside the table lock; a connection enters the table only after its file has
        // been made.
        const CWorkbookConnection::Result result = connectionObject->Open(request.path);
        if (result != CWorkbookConnection::kOk) {
            t_connectError = connectionObject->LastError();
            return result == CWorkbookConnection::kExists ? XLSXODBC_EXISTS : XLSXODBC_FAIL;
        }
        std::lock_guard<std::mutex> guard(g_tableLock);
        // Skips 0 and any handle still in use once the counter has wrapped past 0xFFFFFFFF.
        do {
            ++g_lastHandle;
        } while (g_lastHandle == 0 || g_connections.count(g_lastHandle));
        g_connections.emplace(g_lastHandle, std::move(connectionObject));
        *handle = g_lastHandle;
        return XLSXODBC_OK;
    });
}

XLSXODBC_API int32_t XLSXODBC_Execute(XLSXODBC_HANDLE handle, const char16_t* statement) {
    return Guarded([&]() -> int32_t {
        auto connection = Find(handle);
        if (!connection)
            return XLSXODBC_FAIL;
        std::string text;
        if (!Utf16ToUtf8(Utf16FromPointer(statement), &text))
            return XLSXODBC_FAIL;
        return connection->Execute(text) == CWorkbookConnection::kOk ? XLSXODBC_OK : XLSXODBC_FAIL;
    });
}

XLSXODBC_API int32_t XLSXODBC_Disconnect(XLSXODBC_HANDLE handle) {
    return Guarded([&]() -> int32_t {
        std::shared_ptr<CWorkbookConnection> connection;
        {
            std::lock_guard<std::mutex> guard(g_tableLock);
            auto it = g_connections.find(handle);
            if (it == g_connections.end())
                return XLSXODBC_FAIL;
            // Taken out of the table before Close, so no later call can find the handle; an
            // Execute that already holds the pointer is serialised by the connection's lock.
            connection = std::move(it->second);
            g_connections.erase(it);
        }
        const CWorkbookConnection::Result result = connection->Close();
        if (result != CWorkbookConnection::kOk)
            t_connectError = connection->LastError();
        return result == CWorkbookConnection::kOk ? XLSXODBC_OK : XLSXODBC_FAIL;
    });
}

XLSXODBC_API int32_t XLSXODBC_GetErrorText(XLSXODBC_HANDLE handle, char16_t* buffer, int32_t size) {
    return Guarded([&]() -> int32_t {
        if (!buffer || size <= 0)
            return XLSXODBC_FAIL;
        // Handle 0 reads this thread's last Connect or Disconnect failure; any other handle reads
        // its connection's last error.
        std::string text = t_connectError;
        if (handle != 0) {
            auto connection = Find(handle);
            if (!connection)
                return XLSXODBC_FAIL;
            text = connection->LastError();
        }
        std::u16string wide;
        // An empty text gives 1, the header's "nothing to tell".
        if (text.empty() || !Utf8ToUtf16(text, &wide))
            return XLSXODBC_FAIL;
        // Cut to fit with room for the NUL; example: size 5 and an 8-character text copy 4
        // characters and a NUL.
        const size_t n = std::min(wide.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, wide.data(), n * sizeof(char16_t));
        buffer[n] = 0;
        return XLSXODBC_OK;
    });
}
