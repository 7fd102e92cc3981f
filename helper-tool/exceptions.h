#pragma once

#include <exception>
#include <string>
#include <vector>

// The failures of the tool. None overrides what(): every report is built
// from the fields.

// A failed test of the caller or of a program path.
class SecurityException : public std::exception
{
public:
    explicit SecurityException(int code, int exitStatus = 10);
    ~SecurityException() override;

    int getCode() const { return m_code; }
    int getExitStatus() const { return m_exitStatus; }

private:
    int m_code;
    int m_exitStatus;
};

// A positional argument that the command needs and the line lacks.
class MissingArgumentException : private std::exception
{
public:
    explicit MissingArgumentException(const std::string& name);
    ~MissingArgumentException() override;

    const std::string& getName() const { return m_name; }

private:
    std::string m_name;
};

// A positional argument whose text the command refuses.
class IllegalArgumentException : private std::exception
{
public:
    IllegalArgumentException(const std::string& name, const std::string& value);
    ~IllegalArgumentException() override;

    std::string toString() const;

private:
    std::string m_name;
    std::string m_value;
};

// The program that should replace the tool could not be started.
class ExecFailedException : private std::exception
{
public:
    ExecFailedException(const std::string& path, const std::vector<std::string>& arguments,
                        const std::string& message);
    ~ExecFailedException() override;

    std::string toString() const;
    const std::vector<std::string>& getArguments() const { return m_arguments; }

private:
    std::string m_path;
    std::vector<std::string> m_arguments;
    std::string m_message;
};
