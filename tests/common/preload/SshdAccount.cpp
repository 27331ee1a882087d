// Preloaded into the tests' own sshd only. It shows sshd the account the tests
// run as with three changes: the password is the one the test made up for this
// run, the home folder is in the test's folder, the shell is /bin/sh. So sshd's
// own password check and session set-up run for real, without a system account
// made for the tests and without knowing or touching the user's real password;
// and the user's start-up files never run in a test's session.
#include <crypt.h>
#include <dlfcn.h>
#include <pwd.h>
#include <shadow.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* setting(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool isTestAccount(const char* name)
{
    const char* user = setting("OXA_SSHD_USER");
    return name && user && std::strcmp(name, user) == 0;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" passwd* getpwnam(const char* name)
{
    static const auto system = next<passwd* (*)(const char*)>("getpwnam");
    passwd* entry = system(name);
    const char* home = setting("OXA_SSHD_HOME");
    if (entry && home && isTestAccount(name)) {
        entry->pw_dir = const_cast<char*>(home);
        entry->pw_shell = const_cast<char*>("/bin/sh");
    }
    return entry;
}

extern "C" spwd* getspnam(const char* name)
{
    static const auto system = next<spwd* (*)(const char*)>("getspnam");
    const char* password = setting("OXA_SSHD_PASSWORD");
    if (!password || !isTestAccount(name))
        return system(name);
    static char hash[CRYPT_OUTPUT_SIZE];
    static spwd entry;
    const char* made = crypt(password, "$6$oxatest$");
    if (!made)
        return nullptr;
    std::strncpy(hash, made, sizeof hash - 1);
    entry = spwd();
    entry.sp_namp = const_cast<char*>(name);
    entry.sp_pwdp = hash;
    // No ageing: never expired, never to be changed.
    entry.sp_lstchg = entry.sp_min = entry.sp_max = entry.sp_warn = entry.sp_inact = entry.sp_expire = -1;
    return &entry;
}
