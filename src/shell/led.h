#pragma once
// Round indicator lamp, lit or dark, in one colour.

#include <QColor>
#include <QWidget>

namespace shell {

class Led : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool lit READ isLit WRITE setLit NOTIFY litChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit Led(QWidget* parent = nullptr);

    bool isLit() const { return lit_; }
    void setLit(bool lit);
    void toggle() { setLit(!lit_); }

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // The colour the lamp shows now: its colour when lit, a dim shade of it when dark.
    QColor shownColor() const;

    QSize sizeHint() const override;

signals:
    void litChanged(bool lit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool lit_ = false;
    QColor color_{0x00, 0xff, 0x00};
};

}  // namespace shell
