/*
 * Checks the slot rules of CSlotTable<int> through its public calls: add returns the slot it
 * filled, counting up from 1, and 0 once all 255 slots are taken; remove frees a slot by its
 * number; find maps an item back to its slot, or to 0 when it is absent.
 */
#include "base/CSlotTable.h"

#include <QTest>

// The slot rules shared by the socket table and the window table.
class SlotTableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fillsTo255AndReusesTheLowestFreeSlot() {
        CSlotTable<int> table;
        for (int item = 1; item <= 255; ++item)
            QCOMPARE(table.add(item), item);
        QCOMPARE(table.add(256), 0);
        QCOMPARE(table.count(), 255);
        QVERIFY(table.remove(40));
        QVERIFY(table.remove(7));
        // Slots 40 and 7 are both free here; the lower one, 7, is filled first even though 40 was
        // freed first.
        QCOMPARE(table.add(1000), 7);
        QCOMPARE(table.add(1001), 40);
        QCOMPARE(table.find(1001), 40);
        QCOMPARE(table.find(40), 0);
    }

    void removingTheHighestLowersItByOneOnly() {
        CSlotTable<int> table;
        for (int item = 1; item <= 4; ++item)
            table.add(item);
        QVERIFY(table.remove(3));
        QVERIFY(table.remove(4));
        QCOMPARE(table.highest(), 3); // slot 3 is empty but stays within the search
        QCOMPARE(table.find(2), 2);
        QCOMPARE(table.add(9), 3);
        QVERIFY(!table.remove(77));
        QCOMPARE(table.count(), 3);
    }
};

QTEST_GUILESS_MAIN(SlotTableTest)
#include "tst_slottable.moc"
