/*
 * Builds ten tool buttons from kLooks in Button order, wires each click to click(), and enables
 * them in updateButtons. Enabling depends on the dataset's state, its bof and eof flags and its
 * read-only flag. setDataSource swaps the connections that make the source's state, data and field
 * signals call updateButtons. click runs the matching dataset call, asking first for Delete while
 * confirmDelete_ is set, and then re-evaluates the buttons.
 */
#include "data/record_navigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "shell/dialogs.h"
#include "data/data_source.h"

namespace data {

namespace {

// name becomes the button's object name, glyph its text, and hint its tool tip and accessible
// name.
struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* hint;
};

// Entries must stay in the order of the Button enum, because the constructor casts each index to
// Button.
constexpr ButtonLook kLooks[RecordNavigator::kButtonCount] = {
    {"nbFirst", "|◀", "First record"},  {"nbPrior", "◀", "Prior record"},
    {"nbNext", "▶", "Next record"},     {"nbLast", "▶|", "Last record"},
    {"nbInsert", "+", "Insert record"}, {"nbDelete", "−", "Delete record"},
    {"nbEdit", "▲", "Edit record"},     {"nbPost", "✓", "Post edit"},
    {"nbCancel", "✕", "Cancel edit"},   {"nbRefresh", "↻", "Refresh data"},
};

}  // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No margins or spacing, and Expanding size policies below, so the buttons share the
    // navigator's whole area edge to edge.
    layout->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kLooks[i].name));
        b->setText(QString::fromUtf8(kLooks[i].glyph));
        b->setToolTip(QString::fromLatin1(kLooks[i].hint));
        b->setAccessibleName(b->toolTip());
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // i is captured by value, so each lambda keeps its own button.
        connect(b, &QToolButton::clicked, this, [this, i] { click(static_cast<Button>(i)); });
        layout->addWidget(b);
        buttons_[i] = b;
    }
    // With no data source yet, every button starts disabled.
    updateButtons();
}

void RecordNavigator::setDataSource(DataSource* source) {
    // Dropping the old links stops a previous source from driving this navigator.
    for (const auto& link : links_) disconnect(link);
    links_.clear();
    source_ = source;
    if (source_) {
        links_ << connect(source_, &DataSource::stateChanged, this, &RecordNavigator::updateButtons);
        links_ << connect(source_, &DataSource::dataChanged, this, &RecordNavigator::updateButtons);
        links_ << connect(source_, &DataSource::fieldChanged, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::setVisibleButtons(const QList<Button>& visible) {
    // A button not in the list is hidden, so an empty list hides all of them. Hidden buttons can
    // still be triggered through click.
    for (int i = 0; i < kButtonCount; ++i) buttons_[i]->setVisible(visible.contains(static_cast<Button>(i)));
}

void RecordNavigator::setHints(const QStringList& hints) {
    // Hints past the tenth are ignored. With fewer hints, the remaining buttons keep their current
    // ones.
    for (int i = 0; i < kButtonCount && i < hints.size(); ++i) {
        buttons_[i]->setToolTip(hints[i]);
        buttons_[i]->setAccessibleName(hints[i]);
    }
}

void RecordNavigator::updateButtons() {
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    if (ds && ds->controlsDisabled()) return;  // detached; enableControls re-reads
    const bool active = ds && ds->isActive();
    const bool editing =
        active && (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert);
    const bool canModify = active && !ds->isReadOnly();
    // An inactive dataset counts as being at both ends.
    const bool bof = !active || ds->bof();
    const bool eof = !active || ds->eof();
    buttons_[First]->setEnabled(active && !bof);
    buttons_[Prior]->setEnabled(active && !bof);
    buttons_[Next]->setEnabled(active && !eof);
    buttons_[Last]->setEnabled(active && !eof);
    buttons_[Insert]->setEnabled(canModify);
    // Delete is off when bof and eof are both true, which includes every inactive dataset.
    buttons_[Delete]->setEnabled(canModify && !(bof && eof));
    // Edit is offered only outside Edit and Insert state, and Post and Cancel only inside them. A
    // read-only dataset enables none of the three.
    buttons_[Edit]->setEnabled(canModify && !editing);
    buttons_[Post]->setEnabled(canModify && editing);
    buttons_[Cancel]->setEnabled(canModify && editing);
    buttons_[Refresh]->setEnabled(active);
}

void RecordNavigator::click(Button which) {
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    // Does nothing without an active dataset, even if a button's enabled state is out of date.
    if (!ds || !ds->isActive()) return;
    switch (which) {
        case First:
            ds->first();
            break;
        case Prior:
            ds->prior();
            break;
        case Next:
            ds->next();
            break;
        case Last:
            ds->last();
            break;
        case Insert:
            ds->insert();
            break;
        case Delete:
            // Declining the confirmation leaves the record untouched. Setting confirmDelete_ to
            // false deletes at once.
            if (!confirmDelete_ || shell::confirm(this, QStringLiteral("Delete record?"))) ds->deleteRecord();
            break;
        case Edit:
            ds->edit();
            break;
        case Post:
            ds->post();
            break;
        case Cancel:
            ds->cancel();
            break;
        case Refresh:
            ds->refresh();
            break;
    }
    // Reaching an end changes no record, so nothing else says the buttons must change.
    updateButtons();
}

}  // namespace data
