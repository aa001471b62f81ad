#include "shell/char_case_validator.h"

#include <algorithm>

namespace shell {

CharCaseValidator::CharCaseValidator(Case letterCase, QObject* parent)
    : QValidator(parent), case_(letterCase) {}

QValidator::State CharCaseValidator::validate(QString& input, int& position) const {
    fixup(input);
    // Some letters change length with their case (ß -> SS); keep the cursor inside the text.
    position = std::clamp(position, 0, static_cast<int>(input.size()));
    return Acceptable;
}

void CharCaseValidator::fixup(QString& input) const {
    input = case_ == Case::Upper ? input.toUpper() : input.toLower();
}

}  // namespace shell
