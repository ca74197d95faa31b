#include "platform/process_query.h"
#include "platform/utf16.h"

#define _WIN32_DCOM
#include <windows.h>

#include <objbase.h>
#include <wbemidl.h>

namespace platform {
namespace {

// A WQL string literal for an image name. Windows file names never hold a
// double quote or a backslash, so a name in double quotes cannot end the
// literal; a name holding either cannot be running, and is not asked about.
bool quotable(const std::wstring& name)
{
    return name.find_first_of(L"\"\\") == std::wstring::npos;
}

std::wstring wqlQuoted(const std::wstring& name)
{
    return L"\"" + name + L"\"";
}

template <typename T> struct Released
{
    T* p = nullptr;
    ~Released()
    {
        if (p)
            p->Release();
    }
};

} // namespace

std::string loginSession()
{
    DWORD session = 0;
    if (ProcessIdToSessionId(GetCurrentProcessId(), &session) == 0)
        return std::string();
    return std::to_string(session);
}

std::optional<int> countProcesses(const std::string& imageName)
{
    const std::wstring name = widen(imageName);
    if (!quotable(name))
        return 0;

    // The thread may already be in an apartment (the toolkit's); either will do.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool uninit = SUCCEEDED(init);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE)
        return std::nullopt;
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                         RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);

    std::optional<int> result;
    {
        Released<IWbemLocator> locator;
        Released<IWbemServices> services;
        Released<IEnumWbemClassObject> rows;
        BSTR ns = SysAllocString(L"ROOT\\CIMV2");
        BSTR language = SysAllocString(L"WQL");
        const std::wstring wql = L"SELECT * FROM Win32_Process WHERE Name = " + wqlQuoted(name);
        // Only this session's count: another user's copy on a terminal server
        // is not ours. A row without a session (Wine has none) counts.
        DWORD session = 0;
        const bool knowSession = ProcessIdToSessionId(GetCurrentProcessId(), &session) != 0;
        const auto ofThisSession = [&](IWbemClassObject* row) {
            if (!knowSession)
                return true;
            VARIANT value;
            VariantInit(&value);
            const bool read = SUCCEEDED(row->Get(L"SessionId", 0, &value, nullptr, nullptr)) &&
                              (value.vt == VT_I4 || value.vt == VT_UI4);
            const bool same = !read || static_cast<DWORD>(value.lVal) == session;
            VariantClear(&value);
            return same;
        };
        BSTR query = SysAllocString(wql.c_str());
        HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWbemLocator, reinterpret_cast<void**>(&locator.p));
        if (SUCCEEDED(hr))
            hr = locator.p->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                          &services.p);
        if (SUCCEEDED(hr))
            hr = CoSetProxyBlanket(services.p, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                   RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                   EOAC_NONE);
        if (SUCCEEDED(hr))
            hr = services.p->ExecQuery(language, query,
                                       WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                       nullptr, &rows.p);
        if (SUCCEEDED(hr)) {
            int count = 0;
            for (;;) {
                IWbemClassObject* row = nullptr;
                ULONG returned = 0;
                hr = rows.p->Next(static_cast<LONG>(WBEM_INFINITE), 1, &row, &returned);
                if (FAILED(hr) || returned == 0)
                    break;
                if (ofThisSession(row))
                    ++count;
                row->Release();
            }
            if (SUCCEEDED(hr))
                result = count;
        }
        SysFreeString(query);
        SysFreeString(language);
        SysFreeString(ns);
    }
    if (uninit)
        CoUninitialize();
    return result;
}

} // namespace platform
