#include "beatsview/BeatsView.h"

#include "beats/BeatTexts.h"
#include "keyboard/Keyboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int MostRowsOfAKind = BeatTable::OctaveSpan + 1 - 3;  // the minor thirds

// Blue for wide, red for narrow, so the sign reads from afar as well.
QColor RateColour(double beats, const QString& text)
{
    if (text == QLatin1String("0.00"))
        return Qt::black;
    return beats > 0.0 ? QColor(0, 60, 170) : QColor(180, 0, 0);
}

}

BeatsView::BeatsView(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("BeatsView"));
    setWindowTitle(tr("Zwevingen"));

    Heading = new QLabel(this);
    Heading->setObjectName(QStringLiteral("BeatHeading"));
    QFont bold = Heading->font();
    bold.setBold(true);
    bold.setPointSizeF(std::max(bold.pointSizeF(), 11.0));
    Heading->setFont(bold);

    OctaveBox = new QComboBox(this);
    OctaveBox->setObjectName(QStringLiteral("BeatOctave"));
    auto* octaveLabel = new QLabel(tr("&Octaaf:"), this);
    octaveLabel->setBuddy(OctaveBox);
    FollowBox = new QCheckBox(tr("&Volgt de klinkende toets"), this);
    FollowBox->setObjectName(QStringLiteral("BeatFollow"));

    Grid = new QTableWidget(MostRowsOfAKind, 2 * BeatTable::KindCount, this);
    Grid->setObjectName(QStringLiteral("BeatGrid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    Grid->setFocusPolicy(Qt::NoFocus);
    Grid->verticalHeader()->hide();
    QFont large = Grid->font();
    large.setPointSizeF(std::max(large.pointSizeF(), 12.0));
    Grid->setFont(large);
    QStringList headers;
    for (int kind = 0; kind < BeatTable::KindCount; ++kind)
        headers << BeatTexts::KindName(BeatTable::Kind(kind)) << tr("/s");
    Grid->setHorizontalHeaderLabels(headers);

    auto* choice = new QHBoxLayout;
    choice->addWidget(octaveLabel);
    choice->addWidget(OctaveBox);
    choice->addSpacing(12);
    choice->addWidget(FollowBox);
    choice->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Heading);
    column->addLayout(choice);
    column->addWidget(Grid, 1);

    connect(OctaveBox, &QComboBox::activated, this, &BeatsView::ChoiceEdited);
    connect(FollowBox, &QCheckBox::toggled, this, &BeatsView::ChoiceEdited);
    resize(760, 380);
}

void BeatsView::FillOctaves(const Keyboard& kb)
{
    const int count = std::max(0, kb.Compass - BeatTable::OctaveSpan);
    if (count == OctavesListed)
        return;
    const QSignalBlocker quiet(OctaveBox);
    OctaveBox->clear();
    for (int lowest = 0; lowest < count; ++lowest)
        OctaveBox->addItem(BeatTexts::Octave(kb.Names, lowest), lowest);
    OctavesListed = count;
}

void BeatsView::Show(const Keyboard& kb, const TuningOctave& octave, int soundingKey)
{
    Choice = octave;
    FillOctaves(kb);
    {
        const QSignalBlocker quietBox(OctaveBox);
        const QSignalBlocker quietFollow(FollowBox);
        OctaveBox->setCurrentIndex(OctaveBox->findData(octave.Chosen));
        FollowBox->setChecked(octave.FollowsKey);
    }

    Grid->clearContents();
    if (!octave.Beats(kb, soundingKey, Beats)) {
        Heading->setText(tr("Geen zwevingen: het octaaf ligt niet binnen het klavier"));
        return;
    }
    Heading->setText(BeatTexts::Heading(Beats));
    int rowOfKind[BeatTable::KindCount] = {};
    for (int i = 0; i < Beats.Count(); ++i) {
        const BeatTable::Row& row = Beats.At(i);
        const int kind = int(row.Interval);
        const int line = rowOfKind[kind]++;
        auto* name = new QTableWidgetItem(QString::fromLatin1(row.Name));
        const QString rate = BeatTexts::Rate(row.Beats);
        auto* value = new QTableWidgetItem(rate);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setForeground(RateColour(row.Beats, rate));
        value->setToolTip(tr("%1 cent van rein").arg(QString::number(row.Cents, 'f', 2)));
        Grid->setItem(line, 2 * kind, name);
        Grid->setItem(line, 2 * kind + 1, value);
    }
    Grid->resizeColumnsToContents();
    Grid->resizeRowsToContents();
    // Every row in sight, without scrolling.
    int height = Grid->horizontalHeader()->height() + 2 * Grid->frameWidth();
    for (int line = 0; line < Grid->rowCount(); ++line)
        height += Grid->rowHeight(line);
    Grid->setMinimumHeight(height);
}

void BeatsView::ChoiceEdited()
{
    Choice.Chosen = OctaveBox->currentData().toInt();
    Choice.FollowsKey = FollowBox->isChecked();
    emit Chosen(Choice);
}
