// Sets (or unsets, with nullptr) an environment variable for one scope.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class EnvGuard {
public:
    // Records whether the variable was set and its old bytes before changing it, so the destructor
    // can tell an unset variable from one set to an empty value.
    EnvGuard(const char* name, const char* value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Puts the variable back as it was found: the saved value when it had been set, otherwise
    // unset again.
    ~EnvGuard() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // Copying is deleted so that exactly one guard restores the variable.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};
