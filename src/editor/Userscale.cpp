#include "editor/Userscale.h"

#include "editor/PageSetupDialog.h"
#include "pitch/PitchModel.h"
#include "platform/Messages.h"
#include "scala/ScalaIO.h"
#include "scala/ScalaPath.h"
#include "scala/ScalaText.h"
#include "settings/RegistryIO.h"
#include "tuning/Cents.h"
#include "tuning/IntervalDeviation.h"
#include "tuning/Notes.h"
#include "widgets/ClickableLabel.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTextLayout>

#include <cmath>
#include <cstring>

namespace {

struct NoteControls {
    const char* Label;
    const char* Radio;
    const char* Text;
};

const NoteControls NoteRows[Notes::PerOctave] = {
    {"labelC", "radioC", "C"},         {"labelCs", "radioCs", "Cis/Des"}, {"labelD", "radioD", "D"},
    {"labelDs", "radioDs", "Dis/Es"},  {"labelE", "radioE", "E"},         {"labelF", "radioF", "F"},
    {"labelFs", "radioFs", "Fis/Ges"}, {"labelG", "radioG", "G"},         {"labelGs", "radioGs", "Gis/As"},
    {"labelA", "radioA", "A"},         {"labelAs", "radioAs", "Ais/Bes"}, {"labelH", "radioH", "H/B"},
};

// Each button multiplies the selected ratio by 2^(Sign / Divisor).
struct CentButton {
    const char* Name;
    const char* Text;
    double Sign;
    double Divisor;
};

const CentButton CentButtons[8] = {
    {"P1", "+1,0 Cent", +1, 1200},         {"P01", "+0,1 Cent", +1, 12000},       {"P001", "+0,01 Cent", +1, 120000},
    {"P0001", "+0,001 Cent", +1, 1200000}, {"M0001", "-0,001 Cent", -1, 1200000}, {"M001", "-0,01 Cent", -1, 120000},
    {"M01", "-0,1 Cent", -1, 12000},       {"M1", "-1,0 Cent", -1, 1200},
};

constexpr int ClientWidth = 306;
constexpr int ClientHeight = 427;

int NoteTop(int note)
{
    return 16 + 24 * (11 - note);
}

}

Userscale::Userscale(QWidget* parent) : QMainWindow(parent)
{
    PitchModel::EqualTemperament(Freqs);
    sSysteemName[0] = '\0';
    sPathName[0] = '\0';
    sDescription[0] = '\0';
    InitializeComponent();
    MyInit();
}

Userscale::~Userscale() = default;

void Userscale::InitializeComponent()
{
    setObjectName(QStringLiteral("Userscale"));
    setWindowTitle(QStringLiteral("Systeem editor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    LabelFont = QFont(QStringLiteral("Arial"));
    LabelFont.setPointSizeF(8.25);
    LabelBoldFont = LabelFont;
    LabelBoldFont.setBold(true);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(ClientWidth, ClientHeight);
    // The controls are sized for this small face; the desktop's larger default would clip their texts.
    client->setFont(LabelFont);
    setCentralWidget(client);

    RadioGroup = new QButtonGroup(this);
    RadioGroup->setExclusive(true);
    for (int note = 0; note < Notes::PerOctave; ++note) {
        auto* label = new ClickableLabel(client);
        label->setObjectName(QString::fromLatin1(NoteRows[note].Label));
        label->setText(label->objectName());
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(16, NoteTop(note), 120, 24);
        Labels[note] = label;

        auto* radio = new QRadioButton(QString::fromLatin1(NoteRows[note].Text), client);
        radio->setObjectName(QString::fromLatin1(NoteRows[note].Radio));
        radio->setGeometry(152, NoteTop(note), 64, 24);
        RadioGroup->addButton(radio, note);
        Radios[note] = radio;
    }
    labelC = Labels[0], labelCs = Labels[1], labelD = Labels[2], labelDs = Labels[3];
    labelE = Labels[4], labelF = Labels[5], labelFs = Labels[6], labelG = Labels[7];
    labelGs = Labels[8], labelA = Labels[9], labelAs = Labels[10], labelH = Labels[11];
    radioC = Radios[0], radioCs = Radios[1], radioD = Radios[2], radioDs = Radios[3];
    radioE = Radios[4], radioF = Radios[5], radioFs = Radios[6], radioG = Radios[7];
    radioGs = Radios[8], radioA = Radios[9], radioAs = Radios[10], radioH = Radios[11];

    QPushButton* buttons[8];
    for (int k = 0; k < 8; ++k) {
        auto* button = new QPushButton(QString::fromLatin1(CentButtons[k].Text), client);
        button->setObjectName(QString::fromLatin1(CentButtons[k].Name));
        button->setGeometry(216, 16 + 38 * k, 75, 23);
        buttons[k] = button;
    }
    P1 = buttons[0], P01 = buttons[1], P001 = buttons[2], P0001 = buttons[3];
    M0001 = buttons[4], M001 = buttons[5], M01 = buttons[6], M1 = buttons[7];

    PathName = new QLabel(QStringLiteral("Pathname"), client);
    PathName->setObjectName(QStringLiteral("PathName"));
    PathName->setGeometry(16, 320, 272, 48);
    PathName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PathName->setWordWrap(true);

    Description = new QLineEdit(QStringLiteral("Beschrijving"), client);
    Description->setObjectName(QStringLiteral("Description"));
    Description->setGeometry(16, 384, 272, 20);

    QWidget* previous = Radios[11];
    for (int note = 10; note >= 0; --note) {
        QWidget::setTabOrder(previous, Radios[note]);
        previous = Radios[note];
    }
    for (QPushButton* button : buttons) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
    QWidget::setTabOrder(previous, Description);

    QMenu* systeem = menuBar()->addMenu(QStringLiteral("&Systeem"));
    systeem->setObjectName(QStringLiteral("Systeem"));
    Nieuw = systeem->addAction(QStringLiteral("&Nieuw"));
    systeem->addSeparator();
    Save = systeem->addAction(QStringLiteral("&Opslaan"));
    Save->setEnabled(false);
    SaveAs = systeem->addAction(QStringLiteral("Opslaan a&ls..."));
    systeem->addSeparator();
    PageSetup = systeem->addAction(QStringLiteral("&Pagina instellen..."));
    Print = systeem->addAction(QStringLiteral("&Afdrukken..."));
    Nieuw->setObjectName(QStringLiteral("Nieuw"));
    Save->setObjectName(QStringLiteral("Save"));
    SaveAs->setObjectName(QStringLiteral("SaveAs"));
    PageSetup->setObjectName(QStringLiteral("PageSetup"));
    Print->setObjectName(QStringLiteral("Print"));

    // The window takes exactly the size of its client area and menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    SaveSysteem = [this] {
        QFileDialog dialog(this, QStringLiteral("Systeem opslaan"), ScalaPath::ScaleFolder(),
                           QStringLiteral("scala bestanden (*scl)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("scl"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    printDialog1 = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    pageSetupDialog1 = [this](QPrinter& printer) {
        const QPrinterInfo info(printer);
        PageSetupDialog dialog(
            printer.pageLayout(),
            PageSetupDialog::PaperSizes(info.isNull() ? QList<QPageSize>() : info.supportedPageSizes()), this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        printer.setPageLayout(dialog.pageLayout());
        return true;
    };
}

void Userscale::MyInit()
{
    RefKey = 9;
    ModKey = -1;
    pagesettings.reset();
    IsDirty = false;
    Initing = false;

    for (int note = 0; note < Notes::PerOctave; ++note) {
        connect(Labels[note], &ClickableLabel::clicked, this, [this, note] { Label_Click(note); });
        connect(Radios[note], &QRadioButton::toggled, this,
                [this, note](bool checked) { Radio_CheckedChanged(note, checked); });
    }
    QPushButton* const buttons[8] = {P1, P01, P001, P0001, M0001, M001, M01, M1};
    for (int k = 0; k < 8; ++k) {
        const double factor = std::exp(CentButtons[k].Sign * std::log(2.0) / CentButtons[k].Divisor);
        connect(buttons[k], &QPushButton::clicked, this, [this, factor] { Modify(factor); });
    }
    connect(Nieuw, &QAction::triggered, this, &Userscale::Nieuw_Click);
    connect(Save, &QAction::triggered, this, &Userscale::Save_Click);
    connect(SaveAs, &QAction::triggered, this, &Userscale::SaveAs_Click);
    connect(PageSetup, &QAction::triggered, this, &Userscale::PageSetup_Click);
    connect(Print, &QAction::triggered, this, &Userscale::Print_Click);
    // Attached only now, so that the box's first text raises no flag.
    connect(Description, &QLineEdit::textChanged, this, &Userscale::Description_TextChanged);
}

Temperament Userscale::Edited() const
{
    Temperament t;
    std::memcpy(t.Ratios, Freqs, sizeof Freqs);
    t.Description = QByteArray(sDescription);
    t.Name = QByteArray(sSysteemName);
    t.Path = QByteArray(sPathName);
    t.IsUserscale = IsUserscale;
    return t;
}

void Userscale::SetTemperament(const Temperament& temperament)
{
    std::memcpy(Freqs, temperament.Ratios, sizeof Freqs);
    ScalaPath::CopyUtf8(sDescription, sizeof sDescription, temperament.Description.constData());
    ScalaPath::CopyUtf8(sSysteemName, sizeof sSysteemName, temperament.Name.constData());
    ScalaPath::CopyUtf8(sPathName, sizeof sPathName, temperament.Path.constData());
    IsUserscale = temperament.IsUserscale;
    Initing = true;
    update();
}

void Userscale::SetCaption()
{
    QString caption = ScalaText::Show(sSysteemName);
    if (IsUserscale)
        caption += QStringLiteral(" * ");
    setWindowTitle(caption);
}

void Userscale::PostInit()
{
    SetCaption();
    OriginalDescription = QByteArray(sDescription);
    {
        // Showing the temperament just taken is no change to hand back.
        const QSignalBlocker quiet(Description);
        Description->setText(ScalaText::Show(sDescription));
    }
    PathName->setText(ScalaText::Show(sPathName));
    Initing = false;
    IsDirty = false;
    if (IsUserscale)
        Save->setEnabled(true);
}

void Userscale::Userscale_Paint()
{
    const int fifth = Notes::Above(RefKey, Notes::FifthSteps);
    const int third = Notes::Above(RefKey, Notes::MajorThirdSteps);
    for (int note = 0; note < Notes::PerOctave; ++note) {
        QString text = QString::asprintf("%+08.3f", Cents::FromRatio(Freqs[note] / Freqs[RefKey]));
        if (note == fifth)
            text += QString::asprintf(
                " {%+07.3f}", IntervalDeviation::Cents(Freqs[RefKey], Freqs[note], IntervalDeviation::PureFifth));
        else if (note == third)
            text += QString::asprintf(
                " <%+07.3f>", IntervalDeviation::Cents(Freqs[RefKey], Freqs[note], IntervalDeviation::PureThird));
        const bool bold = note == RefKey || note == fifth || note == third;
        Labels[note]->setFont(bold ? LabelBoldFont : LabelFont);
        Labels[note]->setText(text);
    }
    if (Initing)
        PostInit();
}

void Userscale::Modify(double Factor)
{
    if (ModKey == -1) {
        Messages::MessageBoxA("Selecteer eerst een toon om te wijzigen", "Fout", Messages::StyleExclamation);
        return;
    }
    Freqs[ModKey] *= Factor;
    IsDirty = true;
    if (IsUserscale)
        Save->setEnabled(true);
    update();
    emit TemperamentChanged(Edited());
}

void Userscale::Label_Click(int Note)
{
    RefKey = Note;
    update();
}

void Userscale::Radio_CheckedChanged(int Note, bool Checked)
{
    if (Checked)
        ModKey = Note;
}

void Userscale::Nieuw_Click()
{
    PitchModel::EqualTemperament(Freqs);
    sSysteemName[0] = '\0';
    sPathName[0] = '\0';
    PathName->setText(QString());
    sDescription[0] = '\0';
    OriginalDescription.clear();
    {
        // One hand-over for the whole new temperament, below.
        const QSignalBlocker quiet(Description);
        Description->setText(QString());
    }
    IsDirty = true;
    IsUserscale = true;
    Save->setEnabled(true);
    update();
    emit TemperamentChanged(Edited());
    setWindowTitle(QStringLiteral("Naamloos"));
}

void Userscale::Save_Click()
{
    // Without a path there is no file to write over: ask for one, as for a new temperament.
    if (sSysteemName[0] == '\0' || sPathName[0] == '\0') {
        SaveAs_Click();
        return;
    }
    if (SaveTo(sPathName)) {
        IsDirty = false;
        Save->setEnabled(false);
    }
}

void Userscale::SaveAs_Click()
{
    const QString chosen = SaveSysteem ? SaveSysteem() : QString();
    if (chosen.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(chosen);
    // A path cut to fit would name another file: refuse it as unopenable.
    if (path.size() >= qsizetype(sizeof sPathName)) {
        Messages::MessageBoxA(path.constData(), "File could not be opened", Messages::StyleInformation);
        return;
    }
    ScalaPath::CopyUtf8(sPathName, sizeof sPathName, path.constData());
    ScalaPath::ShortName(sSysteemName, sizeof sSysteemName, path.constData());
    if (!SaveTo(sPathName))
        return;
    IsDirty = false;
    Save->setEnabled(false);
    PathName->setText(ScalaText::Show(sPathName));
    if (!Reg)
        Reg = std::make_unique<RegistryIO>();
    Reg->SetSystemToRegistry(sPathName);
    emit TemperamentChanged(Edited());
    SetCaption();
}

void Userscale::Description_TextChanged(const QString& text)
{
    // Unchanged text keeps the bytes it was shown from; typed text is UTF-8.
    ScalaPath::CopyUtf8(sDescription, sizeof sDescription, ScalaText::Take(text, OriginalDescription).constData());
    IsDirty = true;
    if (IsUserscale)
        Save->setEnabled(true);
    emit TemperamentChanged(Edited());
}

void Userscale::Userscale_Closing()
{
    if (!IsDirty)
        return;
    if (Messages::MessageBoxA("Wilt u de wijzigingen opslaan?", "", Messages::StyleQuestion) == Messages::IdYes)
        Save_Click();
}

void Userscale::PageSetup_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    if (pagesettings)
        printer.setPageLayout(*pagesettings);
    if (pageSetupDialog1 && pageSetupDialog1(printer))
        pagesettings = printer.pageLayout();
    else
        pagesettings.reset();
}

void Userscale::Print_Click()
{
    // A fresh printer each time: nothing of an earlier print dialog carries over.
    QPrinter printer(QPrinter::HighResolution);
    if (pagesettings)
        printer.setPageLayout(*pagesettings);
    if (!printDialog1 || !printDialog1(printer))
        return;
    if (!printDocument1_PrintPage(printer))
        Messages::MessageBoxA("Print mislukt", "", Messages::StyleOk);
}

bool Userscale::printDocument1_PrintPage(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's origin is the top-left corner inside the margins.
    DrawPage(painter, QRectF(0, 0, printer.width(), printer.height()), printer.resolution());
    const bool ended = painter.end();
    return ended && printer.printerState() != QPrinter::Error;
}

void Userscale::DrawPage(QPainter& painter, const QRectF& marginRect, double unitsPerInch)
{
    painter.save();
    painter.fillRect(QRectF(painter.window()), Qt::white);
    painter.setPen(Qt::black);
    const double x = marginRect.left();
    double y = marginRect.top();

    QFont heading(QStringLiteral("Times"));
    heading.setStyleHint(QFont::Serif);
    heading.setPointSizeF(10);
    painter.setFont(heading);
    const double step = QFontMetricsF(heading, painter.device()).lineSpacing();
    // A text wider than the margins goes on over further lines, broken between
    // words where it can and anywhere where a word alone is too wide.
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto line = [&](const QString& text) {
        QTextLayout layout(text, painter.font(), painter.device());
        layout.setTextOption(wrapping);
        layout.beginLayout();
        for (QTextLine part = layout.createLine(); part.isValid(); part = layout.createLine())
            part.setLineWidth(marginRect.width());
        layout.endLayout();
        for (int k = 0; k < layout.lineCount(); ++k) {
            QTextLine part = layout.lineAt(k);
            part.setPosition(QPointF());
            part.draw(&painter, QPointF(x, y));
            y += step;
        }
    };
    line(QStringLiteral("Systeem naam: ") + ScalaText::Show(sSysteemName));
    line(QStringLiteral("Beschrijving: ") + ScalaText::Show(sDescription));
    line(QStringLiteral("Definities:"));
    y += step;

    QFont definitions(QStringLiteral("monospace"));
    definitions.setStyleHint(QFont::TypeWriter);
    definitions.setFixedPitch(true);
    definitions.setPointSizeF(10);
    painter.setFont(definitions);
    // The lines show the ratios on screen, saved or not.
    ScalaIO page;
    std::memcpy(page.Ratios, Freqs, sizeof Freqs);
    char text[80];
    for (int i = 0; i <= 12; ++i) {
        page.MakeScalaLine(i, text);
        line(QString::fromLatin1(text));
    }

    QPen pen(Qt::black);
    pen.setWidthF(unitsPerInch / 100.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(x, y, unitsPerInch, unitsPerInch));
    painter.restore();
}

void Userscale::paintEvent(QPaintEvent* event)
{
    Userscale_Paint();
    QMainWindow::paintEvent(event);
}

void Userscale::closeEvent(QCloseEvent* event)
{
    Userscale_Closing();
    event->accept();
}

bool Userscale::SaveTo(const char* path) const
{
    ScalaIO record;
    Edited().ToRecord(record);
    if (record.SaveScala(path))
        return true;
    const char* caption =
        record.GetFailure() == ScalaIO::CannotCreate ? "File could not be opened" : "File could not be written";
    Messages::MessageBoxA(record.GetFailedPath(), caption, Messages::StyleInformation);
    return false;
}
