#include "ui/playdialog.h"

#include "platform/mapinfo/mapinfo.h"
#include "platform/qt/maptip.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int mediumDifficulty = 1;

// A label's text with its mnemonic, and the accessible name of its control without it.
QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}

template <typename Control>
Control *labelled(QFormLayout *form, const QString &label, Control *control)
{
    control->setAccessibleName(withoutMnemonic(label));
    form->addRow(label, control);
    return control;
}

// A mutator's help is its author's text: shown as written, never as markup.
QString plainTip(const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// The game types as the box lists them: each shown by its name, its class its data. Thousands
// of types cost no item of their own.
class GameTypeList : public QAbstractListModel
{
public:
    GameTypeList(QList<GameClass> types, QObject *parent) : QAbstractListModel(parent), m_types(std::move(types)) {}

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_types.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_types.size())
            return {};
        const GameClass &type = m_types[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return type.shown;
        case Qt::UserRole:
            return type.name;
        default:
            return {};
        }
    }

private:
    QList<GameClass> m_types;
};

} // namespace

const QStringList &PlayDialog::difficultyNames()
{
    static const QStringList names{QStringLiteral("Easy"),    QStringLiteral("Medium"),    QStringLiteral("Hard"),
                                   QStringLiteral("Unreal"),  QStringLiteral("Extreme"),   QStringLiteral("Nightmare"),
                                   QStringLiteral("Ultra-Unreal")};
    return names;
}

PlayDialog::PlayDialog(const QString &mapFile, const MapInfo &info, const GameCatalog &catalog, int bots, QWidget *parent)
    : QDialog(parent)
    , m_catalog(catalog)
    , m_mapGameType(info.defaultGameType)
{
    setObjectName(QStringLiteral("playDialog"));
    setWindowTitle(QStringLiteral("Play ") + mapFile);
    auto *layout = new QVBoxLayout(this);

    auto *card = new MapCard(this);
    MapInfo shown = info;
    shown.loadProblem.clear(); // told above "Play", where it is read before a start
    card->fill(mapFile, shown);
    layout->addWidget(card);

    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_gameType = labelled(form, QStringLiteral("&Game type"), new QComboBox(this));
    fillGameTypes(defaultGameTypeText(info.defaultGameType));

    m_difficulty = labelled(form, QStringLiteral("&Difficulty"), new QComboBox(this));
    const int hardest = m_catalog.isCommunityPatch() ? MatchLimits::hardestPatched : MatchLimits::hardestStock;
    for (int level = 0; level <= hardest; ++level)
        m_difficulty->addItem(difficultyNames().at(level), level);
    m_difficulty->setCurrentIndex(mediumDifficulty);

    m_bots = labelled(form, QStringLiteral("&Bots"), new QSpinBox(this));
    m_bots->setRange(0, MatchLimits::mostBots);
    m_bots->setValue(bots);
    m_botsWhy = new QLabel(this);
    m_botsWhy->setObjectName(QStringLiteral("playBotsWhy"));
    m_botsWhy->setTextFormat(Qt::PlainText);
    // Its line is kept whatever the type, so that the dialog does not jump as types are chosen.
    m_botsWhy->setMinimumHeight(m_botsWhy->fontMetrics().height());
    form->addRow(QString(), m_botsWhy);
    connect(m_gameType, &QComboBox::currentIndexChanged, this, &PlayDialog::showBotsOfGameType);
    showBotsOfGameType();

    m_mutators = labelled(form, QStringLiteral("&Mutators"), new QListWidget(this));
    for (const GameClass &mutator : m_catalog.mutators()) {
        auto *item = new QListWidgetItem(mutator.shown, m_mutators);
        item->setData(Qt::UserRole, mutator.name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setToolTip(plainTip(mutator.help));
    }
    // Six rows in sight, and room for two where the installation lists none.
    const int row = m_mutators->count() > 0 ? m_mutators->sizeHintForRow(0) : m_mutators->fontMetrics().height();
    m_mutators->setFixedHeight(row * (m_mutators->count() > 0 ? 6 : 2) + 2 * m_mutators->frameWidth() + 4);

    m_listen = new QCheckBox(QStringLiteral("&Listen server"), this);
    m_listen->setAccessibleName(withoutMnemonic(m_listen->text()));
    form->addRow(QString(), m_listen);

    if (!info.loadProblem.isEmpty()) {
        auto *problem = new QLabel(QStringLiteral("Will not load: ") + info.loadProblem, this);
        problem->setObjectName(QStringLiteral("playWillNotLoad"));
        problem->setTextFormat(Qt::PlainText);
        problem->setWordWrap(true);
        layout->addWidget(problem);
    }

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *play = buttons->addButton(QStringLiteral("Play"), QDialogButtonBox::AcceptRole);
    play->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_gameType->setFocus();
}

// "As the map says", then the types offered. A box of many types is as wide as a long name,
// not as its longest: measuring thousands of names would hold the dialog back.
void PlayDialog::fillGameTypes(const QString &asTheMapSays)
{
    constexpr int measuredTypes = 100;
    constexpr int longNameLength = 32;
    QList<GameClass> types = m_catalog.gameTypes();
    types.prepend({QString(), asTheMapSays, {}});
    if (types.size() > measuredTypes) {
        m_gameType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_gameType->setMinimumContentsLength(longNameLength);
    }
    m_gameType->setModel(new GameTypeList(std::move(types), m_gameType));
}

// The map's own game type, by the name the installation gives it where it lists it.
QString PlayDialog::defaultGameTypeText(const QString &gameClass) const
{
    const QString asTheMapSays = QStringLiteral("As the map says");
    if (!isClassName(gameClass))
        return asTheMapSays;
    const std::optional<GameClass> listed = GameCatalog::find(m_catalog.gameTypes(), gameClass);
    return asTheMapSays + QStringLiteral(" (") + (listed ? listed->shown : gameClass) + u')';
}

// A game type that starts its own bots, or has none, takes none from here; the line below the
// control says why.
void PlayDialog::showBotsOfGameType()
{
    const QString chosen = m_gameType->currentData().toString();
    const QString why = whyNoBots(m_catalog.botsOf(chosen.isEmpty() ? m_mapGameType : chosen));
    m_bots->setEnabled(why.isEmpty());
    m_bots->setAccessibleDescription(why);
    m_botsWhy->setText(why);
}

void PlayDialog::setChoices(const MatchOptions &options)
{
    const int type = options.gameClass.isEmpty() ? 0 : m_gameType->findData(options.gameClass, Qt::UserRole, Qt::MatchFixedString);
    m_gameType->setCurrentIndex(std::max(type, 0));
    const int difficulty = options.difficulty ? m_difficulty->findData(*options.difficulty) : -1;
    m_difficulty->setCurrentIndex(difficulty >= 0 ? difficulty : mediumDifficulty);
    if (options.bots)
        m_bots->setValue(*options.bots);
    for (int row = 0; row < m_mutators->count(); ++row) {
        QListWidgetItem *item = m_mutators->item(row);
        const bool chosen = options.mutators.contains(item->data(Qt::UserRole).toString(), Qt::CaseInsensitive);
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    m_listen->setChecked(options.listen);
}

MatchOptions PlayDialog::choices() const
{
    MatchOptions options;
    options.gameClass = m_gameType->currentData().toString();
    options.difficulty = m_difficulty->currentData().toInt();
    if (m_bots->isEnabled())
        options.bots = m_bots->value();
    for (int row = 0; row < m_mutators->count(); ++row) {
        if (m_mutators->item(row)->checkState() == Qt::Checked)
            options.mutators << m_mutators->item(row)->data(Qt::UserRole).toString();
    }
    options.listen = m_listen->isChecked();
    return options;
}
