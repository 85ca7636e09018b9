// The settings dialogs in both languages and in the styles a desktop may bring (Fusion, and
// Adwaita and Adwaita-Dark where installed): every text has the room its size hint asks for,
// lies inside its box, and overlaps no neighbour.
#include "settings/dialogs/FitToTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "settings/dialogs/OptionsU.h"
#include "settings/dialogs/TargetItemU.h"

namespace {

// What is wrong with the texts of one box and below: the names of widgets short of room.
void FindCrowding(QWidget* box, std::vector<std::string>& faults)
{
    std::vector<QWidget*> children;
    for (QObject* object : box->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && !child->isWindow() && !child->isHidden())
            children.push_back(child);
    for (QWidget* child : children) {
        const QString name = child->metaObject()->className() + QStringLiteral(" '") +
                             (qobject_cast<QAbstractButton*>(child) ? qobject_cast<QAbstractButton*>(child)->text()
                              : qobject_cast<QLabel*>(child)    ? qobject_cast<QLabel*>(child)->text()
                                                                : QString()) +
                             u'\'';
        const bool text = qobject_cast<QLabel*>(child) || (qobject_cast<QAbstractButton*>(child) &&
                                                           !qobject_cast<QPushButton*>(child));
        // A layout may give less than the size hint, never less than the minimum.
        const QSize need = box->layout() ? child->minimumSizeHint() : child->sizeHint();
        if (text && (child->width() < need.width() || child->height() < need.height()))
            faults.push_back(name.toStdString() + " is smaller than its text");
        if (!box->layout() && !box->rect().contains(child->geometry()))
            faults.push_back(name.toStdString() + " sticks out of its box");
        for (QWidget* other : children)
            // The edit and its browse button touch by one pixel by design.
            if (other != child && !box->layout() && child < other &&
                child->geometry().intersected(other->geometry()).width() > 1 &&
                child->geometry().intersected(other->geometry()).height() > 1)
                faults.push_back(name.toStdString() + " overlaps its neighbour");
        FindCrowding(child, faults);
    }
}

struct Look {
    const char* style;
    bool english;
};

class DialogRoom : public ::testing::TestWithParam<Look> {
protected:
    void SetUp() override
    {
        if (!QStyleFactory::keys().contains(QString::fromLatin1(GetParam().style), Qt::CaseInsensitive))
            GTEST_SKIP() << "the style " << GetParam().style << " is not installed (adwaita-qt6)";
        previousStyle_ = QApplication::style()->name();
        QApplication::setStyle(QString::fromLatin1(GetParam().style));
        if (GetParam().english) {
            ASSERT_TRUE(english_.load(QStringLiteral(":/i18n/dropbasket_en.qm")));
            QCoreApplication::installTranslator(&english_);
        }
    }
    void TearDown() override
    {
        QCoreApplication::removeTranslator(&english_);
        if (!previousStyle_.isEmpty())
            QApplication::setStyle(previousStyle_);
    }

    static std::string Faults(QWidget& dialog)
    {
        dialog.show();
        std::vector<std::string> faults;
        FindCrowding(&dialog, faults);
        dialog.hide();
        std::ostringstream out;
        for (const std::string& fault : faults)
            out << fault << "\n";
        return out.str();
    }

    QTranslator english_;
    QString previousStyle_;
};

TEST_P(DialogRoom, OptionsHasRoomForEveryText)
{
    TOptionsDlg dialog;
    EXPECT_EQ(Faults(dialog), "");
}

TEST_P(DialogRoom, TargetItemHasRoomForEveryText)
{
    TTargetItemDlg dialog;
    EXPECT_EQ(Faults(dialog), "");
}

INSTANTIATE_TEST_SUITE_P(Looks, DialogRoom,
                         ::testing::Values(Look{"Fusion", false}, Look{"Fusion", true}, Look{"Adwaita", false},
                                           Look{"Adwaita", true}, Look{"Adwaita-Dark", false},
                                           Look{"Adwaita-Dark", true}),
                         [](const auto& info) {
                             std::string name = info.param.style;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + (info.param.english ? "English" : "Chinese");
                         });

// A form that already fits keeps its places; a text that needs more pushes its row along and
// grows the box, and what stood against the box's right edge stays against it.
TEST(FitToTexts, GrowsPushesAndKeepsTheRightEdge)
{
    QWidget form;
    form.resize(200, 60);
    auto* label = new QLabel(QStringLiteral("x"), &form);
    label->setGeometry(10, 10, 20, 20);
    auto* next = new QLabel(QStringLiteral("y"), &form);
    next->setGeometry(40, 10, 20, 20);
    auto* right = new QLabel(QStringLiteral("z"), &form);
    right->setGeometry(170, 35, 20, 20);
    FitToTexts(&form);
    EXPECT_EQ(form.size(), QSize(200, 60));
    EXPECT_EQ(next->geometry(), QRect(40, 10, 20, 20));

    label->setText(QStringLiteral("a text much longer than twenty pixels"));
    FitToTexts(&form);
    EXPECT_EQ(label->width(), label->sizeHint().width());
    const int grown = label->width() - 20;
    ASSERT_GT(grown, 0);
    EXPECT_EQ(next->x(), 40 + grown) << "pushed by what its left neighbour grew";
    EXPECT_EQ(form.width(), next->x() + next->width() + 10) << "the old right margin, now beside the pushed text";
    EXPECT_EQ(right->x() + right->width(), form.width() - 10) << "kept against the right edge";
}

}  // namespace
