#pragma once

// Small reads and writes the setup pages' tests share.

#include <QComboBox>
#include <QString>
#include <QStringList>

#include "shell/settings_store.h"

namespace setup_testing {

// A stored setting, or "<absent>" when it was never written.
inline QString setting(const char* name) { return shell::acessaRegistro("ler", name, "<absent>"); }
inline void store(const char* name, const QString& value) { shell::acessaRegistro("escrever", name, value); }

inline QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

}  // namespace setup_testing
