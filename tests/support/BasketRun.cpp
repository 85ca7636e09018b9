/*
 * Starts the program as a child process, feeds it the whole input and collects its exit code and
 * both output streams once it has ended.
 */
#include "support/BasketRun.h"

#include <QProcess>
#include <QStringList>

#include <cstdlib>

QString BasketBinary()
{
    const char* binary = std::getenv("DROPBASKET_BINARY");
    return QString::fromLocal8Bit(binary ? binary : "dropbasket");
}

BasketRunResult RunBasket(const std::vector<std::string>& args, const BasketRunOptions& options)
{
    QStringList arguments;
    for (const auto& a : args)
        arguments << QString::fromStdString(a);
    QProcess process;
    process.setProcessEnvironment(options.environment);
    if (!options.cwd.empty())
        process.setWorkingDirectory(QString::fromStdString(options.cwd.string()));
    process.start(BasketBinary(), arguments);
    process.write(options.input.data(), static_cast<qint64>(options.input.size()));
    // Signals end of input; a child that reads to the end would otherwise wait until the timeout.
    process.closeWriteChannel();
    BasketRunResult r;
    // On a timeout or failed start the result keeps exit code -1 and empty output.
    if (!process.waitForFinished(30000))
        return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}
