#pragma once
// A program a test runs to its end, and what it printed:
//   const Run_Result r = Run_Program(program, {"--stats", "Cube", out});
//   r.Status     its exit status; -1 when it did not end within a minute, -2 when it crashed
//   r.Out, r.Err its standard output and its standard error

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

struct Run_Result {
    int Status = -1;
    std::string Out, Err;
};

inline Run_Result Run_Program(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000)) return {-1, "", "did not finish"};
    Run_Result r;
    r.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    r.Out = process.readAllStandardOutput().toStdString();
    r.Err = process.readAllStandardError().toStdString();
    return r;
}

inline Run_Result Run_Program(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    return Run_Program(QString::fromStdString(program), list);
}
