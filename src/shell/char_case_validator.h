#pragma once
// Makes a line edit show its text in one letter case, as the catalogue's code, title and search
// fields need: typed and pasted text as well as text the program sets go through it.

#include <QValidator>

namespace shell {

class CharCaseValidator : public QValidator {
    Q_OBJECT

public:
    enum class Case { Upper, Lower };

    explicit CharCaseValidator(Case letterCase, QObject* parent = nullptr);

    Case letterCase() const { return case_; }
    State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

private:
    Case case_;
};

}  // namespace shell
