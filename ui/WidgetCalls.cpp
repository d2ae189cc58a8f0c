/*
 * Tries the widget classes in turn with dynamic_cast, and the first one that matches takes the
 * text in its own way.
 */
#include "ui/WidgetCalls.h"

#include "ui/VButton.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"

void SetLabelText(VComponent* label, const String& text)
{
    if (auto* staticText = dynamic_cast<VStaticText*>(label))
        staticText->SetText(text);
    else if (auto* button = dynamic_cast<VButton*>(label))
        button->SetText(text);
    else if (auto* box = dynamic_cast<VTextBtnBox*>(label)) {
        box->Clear();
        box->SetWrappedText(text);
    } else if (auto* field = dynamic_cast<VTextComponent*>(label))
        field->SetText(text);
    else
        return;
    // Reached only after a match; null fails each cast and returned above.
    label->Invalidate();
}
