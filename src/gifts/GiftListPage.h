#pragma once
// The page of the gift list and pile (decoration 20): the people with their gift ideas,
// each stepped through idea, bought and wrapped, the wrapping progress, and the options
// of the pile under the tree. Every edit replaces the store's whole list, which saves it.
#include <QUuid>

#include "platform/ui/View.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;

ui::Children GiftListPage(AdventStore& store, ui::Color cardColor);

// The views the page is built of.
ui::View GiftPersonCard(AdventStore& store, const QUuid& personID, ui::Color cardColor);
ui::View GiftLine(AdventStore& store, const QUuid& id);
ui::View GiftStepPicker(ui::Binding<GiftStatus> status);
ui::View GiftAddPerson(AdventStore& store);
ui::View GiftStageSample(const QString& stage, const QString& note, bool wrapped, bool bow);

}  // namespace bk
