/*
 * Formats a log line and prints it without qDebug's quoting; the tag is written as given, only the
 * message is masked.
 */
#include "platform/log/debug_log.h"

#include "platform/log/credential_mask.h"

#include <QDebug>

QString formatLogLine(QStringView tag, QStringView message)
{
    QString line;
    line += u'[';
    line += tag;
    line += u"] ";
    line += maskCredentials(message);
    return line;
}

void logDebug(QStringView tag, QStringView message) { qDebug().noquote() << formatLogLine(tag, message); }
