#pragma once
// The settings dialogs place their widgets at fixed spots, sized for one language, one font and
// one style. FitToTexts makes room for the texts as they come out here (English or Chinese, a
// large font, a roomy style such as Adwaita): each label, check box, radio button and push
// button grows to its size hint, the widgets to its right on the same row move along, the
// boxes around them grow, and what stood against a box's right edge stays against it. Nothing
// ever shrinks, so a form that already fits keeps its places.
class QWidget;

void FitToTexts(QWidget* form);
