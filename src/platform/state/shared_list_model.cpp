/*
 * Answers zero rows beneath a valid parent, so views see a flat list.
 */
#include "platform/state/shared_list_model.h"

SharedListModelBase::SharedListModelBase(QObject *parent)
    : QAbstractListModel(parent)
{}

int SharedListModelBase::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : itemCount(); }

#include "moc_shared_list_model.cpp"
