#pragma once
// TFRmAttributes, the attribute editor: a small modal window that shows the attributes of one engine
// option (a container, a video or an audio codec) as a name/value grid and writes every change straight
// back to the engine. The caller creates it, sets the caption and WriterProps, calls UpdateList, shows it
// modally and frees it; there is no OK or Cancel, every change is already written. The controls are in
// attribute_editor.ui.

#include <QDialog>
#include <memory>

class QPlainTextEdit;

namespace engine {
class Attributes;
}

namespace setup {

class AttributeGrid;

namespace Ui {
class TFRmAttributes;
}

class TFRmAttributes : public QDialog {
    Q_OBJECT
public:
    explicit TFRmAttributes(QWidget* parent = nullptr);
    ~TFRmAttributes() override;

    // The attributes being edited; set before UpdateList.
    std::shared_ptr<engine::Attributes> WriterProps;

    AttributeGrid* propsEditorList() const;
    QPlainTextEdit* Memo1() const;

    // Fills the grid from WriterProps: each attribute's value, or its default when it has none.
    void UpdateList();
    // A row was selected: its help text goes to the memo.
    void propsEditorListSelectCell(const QString& key);
    // The text of a value cell changed: the attribute of that row takes it at once. Throws the
    // engine's error when it refuses the text (the grid reports it once the edit ends).
    void propsEditorListSetEditText(const QString& key, const QString& value);

private:
    std::unique_ptr<Ui::TFRmAttributes> ui_;
};

}  // namespace setup
