#pragma once

#include <QString>

// A movie or series category; virtual categories of the libraries use negative ids.
struct MediaCategory {
    qint64 id = 0;
    QString name;
};
