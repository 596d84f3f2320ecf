/*
 * Builds an image file in a temporary folder, formats it and mounts it with command-line tools,
 * all within the constructor. The ways are tried in turn through makeImage() and run(), and the
 * first whose steps all succeed sets m_mounted. A failed step leaves its reason in m_lastError,
 * which a later failure overwrites, so whyNot() quotes the last one.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

// A file system that folds case, as a USB stick or an SD card does, mounted at a folder for
// the length of a test: a FAT image through the kernel where it has the driver, else an exFAT
// image through its FUSE driver, else a FAT one through fusefat. Mounting needs root and loop
// devices or FUSE; where that fails, whyNot() says why and the test skips.
class CaseFoldingMount
{
public:
    explicit CaseFoldingMount(const QString &mountPoint)
        : m_mountPoint(mountPoint)
    {
        if (::geteuid() != 0) {
            m_whyNot = QStringLiteral("mounting a FAT or exFAT image needs root");
            return;
        }
        if (!m_images.isValid() || !QDir().mkpath(mountPoint)) {
            m_whyNot = QStringLiteral("no folder for the image");
            return;
        }
        QFile procFileSystems(QStringLiteral("/proc/filesystems"));
        // The tab and newline match the whole name, so a longer name that contains vfat does not
        // count.
        const bool kernelFat = procFileSystems.open(QIODevice::ReadOnly)
            && procFileSystems.readAll().contains("\tvfat\n");
        // With "-o loop" mount sets up the loop device itself and umount frees it, so m_loop stays
        // empty here.
        if (kernelFat && makeImage(QStringLiteral("mkfs.vfat"), QStringLiteral("fat.img"))
            && run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), QStringLiteral("-t"),
                                             QStringLiteral("vfat"), m_image, mountPoint})) {
            m_mounted = true;
            return;
        }
        if (makeImage(QStringLiteral("mkfs.exfat"), QStringLiteral("exfat.img"))
            && run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image}, &m_loop)
            && run(QStringLiteral("mount.exfat-fuse"), {m_loop, mountPoint})) {
            m_mounted = true;
            return;
        }
        // losetup may have succeeded before the FUSE mount failed; its device would otherwise stay
        // attached to the image.
        detachLoop();
        if (makeImage(QStringLiteral("mkfs.vfat"), QStringLiteral("fat.img"))
            && run(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), m_image, mountPoint})) {
            m_mounted = true;
            return;
        }
        m_whyNot = QStringLiteral("no FAT or exFAT image could be mounted (%1)").arg(m_lastError);
    }

    ~CaseFoldingMount()
    {
        // The mount goes first, as it keeps the loop device busy. m_images is destroyed after this
        // body, so the image outlives both steps.
        if (m_mounted)
            run(QStringLiteral("umount"), {m_mountPoint});
        detachLoop();
    }

    CaseFoldingMount(const CaseFoldingMount &) = delete;
    CaseFoldingMount &operator=(const CaseFoldingMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }

private:
    bool makeImage(const QString &mkfs, const QString &name)
    {
        m_image = m_images.filePath(name);
        QFile image(m_image);
        // WriteOnly empties a file left by an earlier try, so mkfs starts from 33554432 blank
        // bytes.
        if (!image.open(QIODevice::WriteOnly) || !image.resize(32 * 1024 * 1024)) {
            m_lastError = QStringLiteral("cannot make %1").arg(m_image);
            return false;
        }
        image.close();
        return run(mkfs, {m_image});
    }

    void detachLoop()
    {
        if (!m_loop.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
        m_loop.clear();
    }

    // Returns true only when the program ends normally with code 0 within 60 seconds. The output
    // is written only then, trimmed of its newline so that the device path can serve as an
    // argument.
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
    {
        QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (path.isEmpty()) {
            m_lastError = QStringLiteral("%1 is not installed").arg(program);
            return false;
        }
        QProcess process;
        process.start(path, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            m_lastError = QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
            return false;
        }
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        return true;
    }

    QString m_mountPoint;
    QTemporaryDir m_images;
    QString m_image;
    QString m_loop;
    QString m_whyNot;
    QString m_lastError;
    bool m_mounted = false;
};
