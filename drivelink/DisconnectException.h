// The three ways a device connection ends. They are thrown by value and
// caught by reference; every layer that talks to a device catches all three:
//  - CDisconnectException: two message-table ids (problem, solution) that the
//    catcher shows in a warning box before it ends the connection;
//  - CDisconnectException2: ends the connection silently (already reported);
//  - CDisconnectException3: its own problem, source and solution texts; the
//    catcher shows "Disconnecting\n\nProblem: %s \n\nSolution: %s".
#pragma once
#include "platform/wintypes.h"

#include <exception>
#include <string>

// Common base so that a catcher can take any of the three in one clause.
class CDisconnectExceptionBase : public std::exception {
public:
    ~CDisconnectExceptionBase() override = default;
};

class CDisconnectException : public CDisconnectExceptionBase {
public:
    CDisconnectException(UINT problemId, UINT solutionId) : m_nProblemId(problemId), m_nSolutionId(solutionId) {}
    const char* what() const noexcept override { return "CDisconnectException"; }

    UINT m_nProblemId;
    UINT m_nSolutionId;
};

class CDisconnectException2 : public CDisconnectExceptionBase {
public:
    CDisconnectException2() = default;
    const char* what() const noexcept override { return "CDisconnectException2"; }
};

class CDisconnectException3 : public CDisconnectExceptionBase {
public:
    CDisconnectException3(std::string problem, std::string source, std::string solution)
        : m_strProblem(std::move(problem)), m_strSource(std::move(source)), m_strSolution(std::move(solution)) {}
    const char* what() const noexcept override { return m_strProblem.c_str(); }

    // The text of the catcher's warning box.
    std::string GetBoxText() const;

    // Public so that a catcher that rethrows may replace them.
    std::string m_strProblem;
    std::string m_strSource;
    std::string m_strSolution;
};

// Text of a communication result code of the communications server,
// followed by " On:" and the current date and time.
void ModbusTranslateResultToString(int code, std::string& text);
// The current local time as " %m/%d/%Y %I:%M %p" (with the leading blank).
void GetDateTime(std::string& text);
