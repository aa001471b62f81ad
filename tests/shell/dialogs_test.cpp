/*
 * Drives the three message-box helpers against ScriptedDialogs, which records every box asked for
 * and answers with a scripted button or, when none is scripted, the box's default.
 */
#include "shell/dialogs.h"

#include <gtest/gtest.h>

#include "support/scripted_dialogs.h"

TEST(Dialogs, WarningConfirmationAndPlainMessageBoxes) {
    testing_support::ScriptedDialogs dialogs;
    shell::mostraAviso(nullptr, "Código inválido");
    dialogs.answerButton(QMessageBox::Yes);
    EXPECT_TRUE(shell::confirm(nullptr, "Apagar?"));
    EXPECT_FALSE(shell::confirm(nullptr, "Apagar de novo?"));  // unscripted: the default, No
    shell::showMessage(nullptr, "Pronto");

    const auto asked = dialogs.messages();
    // Four boxes in order: the warning, two confirmations and the plain message. Index 2 is the
    // unscripted confirmation, whose default was No.
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0].title, "VARNEL-2020");
    EXPECT_EQ(asked[0].icon, QMessageBox::Warning);
    EXPECT_EQ(asked[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(asked[0].text, "Código inválido");
    EXPECT_EQ(asked[1].icon, QMessageBox::Question);
    EXPECT_EQ(asked[1].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(asked[3].buttons, QMessageBox::Ok);
}
