#include "dictionaries/tasks/ZadaniaControls.h"

namespace tarvo::dictionaries {

TZadaniaControls ZadaniaControls(const TZadaniaFacts& f)
{
    TZadaniaControls c;
    // Up to 2010 a task either belongs to the investment plan or not; from 2011 it has a type.
    c.wpiCheckKind = f.year <= 2010;
    c.progLabel = c.wpiCheckKind ? QStringLiteral("Program WPI") : QStringLiteral("Program WPF");
    c.wpLabel = c.wpiCheckKind ? QStringLiteral("WPI") : QStringLiteral("WPF");

    const bool dictionary = f.mode == 0 || f.mode == 5;
    c.tasksPage = dictionary;
    c.saveCancel = f.mode >= 1 && f.mode <= 4;
    c.materialTexts = !f.financial;
    c.subtasksPage = f.parents;

    // Rights bind the dictionary only; a proposal is the unit plan's business.
    c.editing = dictionary ? f.sZad : true;
    c.texts = dictionary ? f.sZadO : true;
    c.groupListActions = c.editing;

    c.levelOne = !f.parents;
    c.unitFilter = c.partFilter = c.groupFilter = c.levelOne;
    c.kindFilter = !f.financial;
    c.kindFilterEnabled = !f.financial && f.flowFilter == 2;
    c.wpiFilter = !f.financial && c.levelOne && (f.flowFilter == 0 || f.flowFilter == 2);
    c.ueFilter = !f.financial && c.levelOne;

    const bool materialExpenditure = f.rowMaterial && f.flowItem == 2;
    c.ueCheck = c.levelOne;
    c.prog = c.levelOne && materialExpenditure;
    c.kind = f.flowItem == 2;
    // A copied identity, or one a plan position already names, stays as it is.
    c.codeReadOnly = f.mode == 2 || f.mode == 3 || f.inPlan;
    c.flowReadOnly = c.codeReadOnly || (f.parents && f.hasSubtasks);
    // A new row takes the filter's value, so the radio is free only while its filter is open.
    c.flowRadio = c.editing && f.flowFilter == 0 && !c.flowReadOnly;
    c.kindRadio = c.editing && f.kindFilterAll && !c.codeReadOnly;
    c.partRadio = c.editing && f.partFilterAll;
    c.unitEditor = c.editing && !f.unitChosen && !c.codeReadOnly;
    c.groupEditor = c.editing && !f.groupChosen;
    c.progEditor = c.editing && !f.progChosen && (c.wpiCheckKind ? f.wpiTicked : f.hasTypWpf);
    c.ueEditor = c.editing && !f.ueChosen && f.ueTicked;
    c.account = f.hasDisposer;
    return c;
}

}  // namespace tarvo::dictionaries
