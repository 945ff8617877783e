#pragma once

// A fresh, empty folder for a test's stores; removed with everything in it when the object dies.
//
//     TestSupport::TempFolder folder;
//     QVERIFY(folder.isValid());
//     SecureFileStore store(folder.path());
//     QVERIFY(folder.exists("accounts.bin"));

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

class TempFolder {
public:
    TempFolder();

    [[nodiscard]] bool isValid() const;
    [[nodiscard]] QString path() const;
    // Path of `relative` inside the folder (it need not exist).
    [[nodiscard]] QString filePath(const QString &relative) const;
    [[nodiscard]] bool exists(const QString &relative) const;
    // Writes `bytes` to `relative`, creating parent folders; false on failure.
    bool writeFile(const QString &relative, const QByteArray &bytes) const;
    // Contents of `relative`, or an empty array when it cannot be read.
    [[nodiscard]] QByteArray readFile(const QString &relative) const;
    // Names of the files directly inside the folder (or inside `relative`), sorted.
    [[nodiscard]] QStringList fileNames(const QString &relative = {}) const;

private:
    QTemporaryDir m_dir;
};

} // namespace TestSupport
