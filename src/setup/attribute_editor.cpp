/*
 * Connects an engine attribute set to the attribute grid. UpdateList reads each attribute's name,
 * value, type, default and options into rows. Every edit goes straight back through WriterProps by
 * way of the grid's setter. Selecting a row puts that attribute's help text in the memo. With
 * WriterProps empty, the grid is emptied and edits and selections change nothing.
 */
#include "setup/attribute_editor.h"

#include <QPlainTextEdit>
#include <vector>

#include "engine/consumers/writer_attributes.h"
#include "setup/attribute_grid.h"
#include "shell/accessibility.h"
#include "ui_attribute_editor.h"

namespace setup {

TFRmAttributes::TFRmAttributes(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFRmAttributes>()) {
    ui_->setupUi(this);
    // The setter is installed before any rows exist, so every edit from the first one reaches the
    // engine, and what it throws is kept by the grid.
    ui_->propsEditorList->setSetter(
        [this](const QString& key, const QString& value) { propsEditorListSetEditText(key, value); });
    connect(ui_->propsEditorList, &AttributeGrid::rowSelected, this,
            &TFRmAttributes::propsEditorListSelectCell);
    shell::applyAccessibleNames(this);
}

TFRmAttributes::~TFRmAttributes() = default;

AttributeGrid* TFRmAttributes::propsEditorList() const { return ui_->propsEditorList; }
QPlainTextEdit* TFRmAttributes::Memo1() const { return ui_->Memo1; }

void TFRmAttributes::UpdateList() {
    std::vector<AttributeRow> rows;
    // Without an attribute set the grid still gets an empty row list, which clears any earlier
    // rows.
    if (WriterProps) {
        const int count = WriterProps->count();
        for (int i = 0; i < count; ++i) {
            AttributeRow row;
            row.name = WriterProps->nameAt(i);
            row.value = WriterProps->value(row.name);
            // Type, default and options come from the engine's descriptions; the grid picks each
            // row's editor from the type.
            row.type = WriterProps->describe(row.name, engine::kAttributeType);
            row.defaultText = WriterProps->describe(row.name, engine::kAttributeDefault);
            row.options = WriterProps->describe(row.name, engine::kAttributeOptions);
            rows.push_back(row);
        }
    }
    ui_->propsEditorList->setRows(rows);
}

// An empty key, or no attribute set, leaves the memo as it was.
void TFRmAttributes::propsEditorListSelectCell(const QString& key) {
    if (!WriterProps || key.isEmpty()) return;
    ui_->Memo1->setPlainText(WriterProps->describe(key, engine::kAttributeHelp));
}

void TFRmAttributes::propsEditorListSetEditText(const QString& key, const QString& value) {
    if (WriterProps) WriterProps->setValue(key, value);
}

}  // namespace setup
