/*
 * Draws a batch's measurements as one picture: four box plots in a row, with the length and width
 * scatter and the shape counts below. renderBatchPlots has each chart built, places them in a
 * QGraphicsScene, lets Qt lay them out and then calls poserTextes, because positions inside a
 * chart are known only after layout. Petal numbers travel from the builders to poserTextes in a
 * "numeros" property on each scatter series, in the same order as its points. nuageDessine takes
 * the same path for the scatter alone and reads the result back from the chart's items. The charts
 * need a QApplication and its thread.
 */
#include "batch_plots.h"

#include <QCoreApplication>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChart>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "app_font.h"
#include "plot_labels.h"
#include "png_writer.h"

namespace {
// Sizes in pixels. The picture is 2400 wide and 56 + 620 + 780 = 1456 high; the scatter takes 1400
// of the lower row and the shape counts the remaining 1000.
constexpr int kLargeurImage = 2400;
constexpr int kHauteurEntete = 56;
constexpr int kHauteurBoites = 620;
constexpr int kHauteurBas = 780;
constexpr int kLargeurNuage = 1400;

// titre and axe hold French source texts, translated when a chart is built and not when this table
// is.
struct MesureTracee {
    int slot;
    const char* titre;
    const char* axe;
};
// renderBatchPlots reads four rows by index and gives each a quarter of the width, so a row added
// or removed here needs the same change there.
const MesureTracee kMesuresBoites[] = {
    {kSlotLargeur, QT_TRANSLATE_NOOP("BatchPlots", "Largeur"), QT_TRANSLATE_NOOP("BatchPlots", "Largeur (mm)")},
    {kSlotLongueur, QT_TRANSLATE_NOOP("BatchPlots", "Longueur"), QT_TRANSLATE_NOOP("BatchPlots", "Longueur (mm)")},
    {kSlotLongueurSansOnglet, QT_TRANSLATE_NOOP("BatchPlots", "Longueur sans onglet"), QT_TRANSLATE_NOOP("BatchPlots", "Longueur sans onglet (mm)")},
    {kSlotOnglet, QT_TRANSLATE_NOOP("BatchPlots", "Longueur de l'onglet"), QT_TRANSLATE_NOOP("BatchPlots", "Longueur de l'onglet (mm)")},
};

// One group of shape words. mots sets the order of the bars and is compared with the text of the
// results, so these words are not translated; nom is the legend's source text.
struct ClasseForme {
    int slot;
    const char* nom;
    QStringList mots;
    QColor couleur;
};
const QList<ClasseForme>& classesForme() {
    static const QList<ClasseForme> classes{
        {kSlotFormeContour,
         QT_TRANSLATE_NOOP("BatchPlots", "Forme ovale, obovale, elliptique"),
         {"ovale", "elliptique", "obovale"},
         QColor(31, 119, 180)},
        {kSlotFormeLargeur,
         QT_TRANSLATE_NOOP("BatchPlots", "Forme large, étroit, orbiculaire"),
         {"large", "orbiculaire", QStringLiteral("étroit"), QStringLiteral("très étroit")},
         QColor(44, 160, 44)},
        {kSlotFormeOblong, QT_TRANSLATE_NOOP("BatchPlots", "Forme oblong"), {"oblong", "pas oblong"}, QColor(255, 127, 14)},
    };
    return classes;
}

// The colour of an outline class in the scatter; other words and no word share grey.
QColor couleurContour(const QString& mot) {
    if (mot == QLatin1String("ovale")) return QColor(31, 119, 180);
    if (mot == QLatin1String("elliptique")) return QColor(44, 160, 44);
    if (mot == QLatin1String("obovale")) return QColor(214, 39, 40);
    return QColor(127, 127, 127);
}

// The text of a shape slot, trimmed. A petal without values, a slot not marked correct and a blank
// text all give an empty result, which the callers take as "no class".
QString texteForme(const BatchPetal& p, int q) {
    if (!p.values) return {};
    const doubleex& v = p.values->mesures[q];
    return v.correct ? v.string_.trimmed() : QString();
}

void styler(QChart* chart, const QString& titre) {
    chart->setTitle(titre);
    chart->setTitleFont(policeInterface(22, true));
    chart->setBackgroundRoundness(0);
    // The scene is rendered once, soon after the charts are built; an animation could be caught
    // partway.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setFont(policeInterface(16));
    // Decimal commas on the axes, as everywhere else in the program.
    chart->setLocale(QLocale(QLocale::French, QLocale::France));
    // Without this the axes ignore the locale set above.
    chart->setLocalizeNumbers(true);
}

void stylerAxe(QAbstractAxis* axe, const QString& titre) {
    axe->setTitleText(titre);
    axe->setTitleFont(policeInterface(17));
    axe->setLabelsFont(policeInterface(15));
}

// Some room above and below the values, and round tick numbers.
void bornerAxe(QValueAxis* axe, double lo, double hi) {
    // Values from 10 to 20 get a margin of 0.8, so the range starts as 9.2 to 20.8. When all
    // values are equal the span is 0 and the margin comes from the value: 12 gives 1.2, while 3
    // gives the minimum of 0.5. The range is therefore never empty.
    double marge = (hi - lo) * 0.08;
    if (marge <= 0) marge = std::max(std::abs(hi) * 0.1, 0.5);
    axe->setRange(lo - marge, hi + marge);
    // Works from the current range, so it must follow setRange; it may widen the range to reach
    // round ticks.
    axe->applyNiceNumbers();
    axe->setLabelFormat(QStringLiteral("%.4g"));
}

// A chart with its title and a sentence in place of the axes.
QChart* graphiqueVide(const QString& titre, const QString& message) {
    auto* chart = new QChart;
    styler(chart, titre);
    chart->legend()->hide();
    auto* texte = new QGraphicsSimpleTextItem(message, chart);
    texte->setFont(policeInterface(18));
    // The chart has no size yet, so the sentence is only marked here; poserTextes finds the mark
    // and centres it.
    texte->setData(0, QStringLiteral("centre"));
    return chart;
}

// Box plot of one measure, with the petals' own values beside it. valeurs and numeros grow
// together, so index i names the same petal in both; petals without this measure are left out of
// both and of the n shown under the box.
QChart* graphiqueBoite(const QList<BatchPetal>& petals, const MesureTracee& m) {
    QList<double> valeurs;
    QList<int> numeros;
    for (const BatchPetal& p : petals) {
        if (const std::optional<double> v = valeurMm(p, m.slot)) {
            valeurs << *v;
            numeros << p.number;
        }
    }
    const QString titre = QCoreApplication::translate("BatchPlots", m.titre);
    // Petals may have values and still lack this measure, so each box plot checks its own count.
    if (valeurs.size() < 2)
        return graphiqueVide(titre,
                             valeurs.isEmpty() ? QCoreApplication::translate("BatchPlots", "Aucune valeur") : QCoreApplication::translate("BatchPlots", "Une seule valeur"));

    // boxStats sorts its own copy, so valeurs keeps the order that matches numeros.
    const BoxStats b = boxStats(valeurs);
    auto* chart = new QChart;
    styler(chart, titre);
    chart->legend()->hide();

    auto* boites = new QBoxPlotSeries;
    // QBoxSet takes its five numbers in this order. The whiskers go to the smallest and largest
    // values; no point is set apart as an outlier.
    auto* boite = new QBoxSet(b.min, b.q1, b.median, b.q3, b.max, QStringLiteral("n = %1").arg(valeurs.size()));
    boite->setBrush(QColor(174, 199, 232));
    boite->setPen(QPen(QColor(31, 119, 180), 2));
    boites->append(boite);
    boites->setBoxWidth(0.6);
    chart->addSeries(boites);

    // Every petal as a point beside the box, so the one that stands out can be named.
    auto* points = new QScatterSeries;
    points->setMarkerSize(11);
    points->setColor(QColor(40, 40, 40));
    points->setBorderColor(Qt::white);
    for (double v : valeurs) points->append(0.45, v);  // right of the box, their numbers beyond
    chart->addSeries(points);

    // A second, empty category leaves the right half of the chart to the petals' numbers.
    auto* categories = new QBarCategoryAxis;
    categories->append({QStringLiteral("n = %1").arg(valeurs.size()), QStringLiteral(" ")});
    stylerAxe(categories, QString());
    auto* y = new QValueAxis;
    stylerAxe(y, QCoreApplication::translate("BatchPlots", m.axe));
    bornerAxe(y, b.min, b.max);
    auto* xPoints = new QValueAxis;
    // Category i covers i - 0.5 to i + 0.5, so two categories span -0.5 to 1.5. On this hidden
    // axis the points at 0.45 fall just inside the right edge of the first category.
    xPoints->setRange(-0.5, 1.5);  // the two categories' span
    xPoints->setVisible(false);
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(xPoints, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // An axis can be attached only once both it and the series are in the chart. Box and points
    // use different horizontal axes but share y, so equal values stand at equal heights.
    boites->attachAxis(categories);
    boites->attachAxis(y);
    points->attachAxis(xPoints);
    points->attachAxis(y);
    // poserTextes reads these numbers by index to label the points.
    points->setProperty("numeros", QVariant::fromValue(numeros));
    return chart;
}

// Scatter of length against width, one series for each outline word. A petal enters only with both
// measures, and its number is stored on the series its point goes to.
QChart* graphiqueNuage(const QList<BatchPetal>& petals) {
    const QString titre = QCoreApplication::translate("BatchPlots", "Longueur en fonction de la largeur");
    // The outline classes in their usual order, then any other word in the order met.
    QList<QString> mots{QStringLiteral("ovale"), QStringLiteral("elliptique"), QStringLiteral("obovale")};
    QList<QScatterSeries*> series;
    // series[k] belongs to mots[k], so every word added to mots needs one call of this, in the
    // same order.
    auto nouvelleSerie = [&](const QString& mot) {
        auto* s = new QScatterSeries;
        s->setName(QCoreApplication::translate("BatchPlots", "Contour : %1").arg(mot));
        s->setMarkerSize(16);
        s->setColor(couleurContour(mot));
        s->setBorderColor(Qt::white);
        s->setProperty("numeros", QVariant::fromValue(QList<int>()));
        series << s;
    };
    for (const QString& mot : mots) nouvelleSerie(mot);
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int n = 0;
    auto* chart = new QChart;
    for (const BatchPetal& p : petals) {
        const std::optional<double> l = valeurMm(p, kSlotLargeur);
        const std::optional<double> L = valeurMm(p, kSlotLongueur);
        if (!l || !L) continue;
        QString mot = texteForme(p, kSlotFormeContour);
        // The replacement is a translated text and is not among the three starting words, so these
        // petals get a grey series of their own.
        if (mot.isEmpty()) mot = QCoreApplication::translate("BatchPlots", "sans classe");
        int k = mots.indexOf(mot);
        if (k < 0) {
            mots << mot;
            nouvelleSerie(mot);
            k = mots.size() - 1;
        }
        series[k]->append(*l, *L);
        // property gives a copy of the list, so the longer list has to be stored again.
        QList<int> numeros = series[k]->property("numeros").value<QList<int>>();
        series[k]->setProperty("numeros", QVariant::fromValue(numeros << p.number));
        // The first petal sets all four bounds; the starting zeros would otherwise stretch the
        // axes down to 0.
        xmin = n ? std::min(xmin, *l) : *l;
        xmax = n ? std::max(xmax, *l) : *l;
        ymin = n ? std::min(ymin, *L) : *L;
        ymax = n ? std::max(ymax, *L) : *L;
        ++n;
    }
    // The series have not been added to the chart yet, so deleting the chart does not free them
    // and they are deleted separately.
    if (n < 2) {
        delete chart;
        qDeleteAll(series);
        return graphiqueVide(titre, QCoreApplication::translate("BatchPlots", "Pas assez de pétales avec une largeur et une longueur"));
    }
    styler(chart, titre);
    chart->legend()->setAlignment(Qt::AlignRight);
    auto* x = new QValueAxis;
    stylerAxe(x, QCoreApplication::translate("BatchPlots", "Largeur (mm)"));
    bornerAxe(x, xmin, xmax);
    auto* y = new QValueAxis;
    stylerAxe(y, QCoreApplication::translate("BatchPlots", "Longueur (mm)"));
    bornerAxe(y, ymin, ymax);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // From addSeries on, the chart owns a series; an empty one is never handed over and must be
    // freed here. The axes are already in the chart, as attachAxis requires.
    for (QScatterSeries* s : series) {
        if (s->count() == 0) {  // no legend entry for a class no petal has
            delete s;
            continue;
        }
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

// Bar chart of the shape words of all three groups on one axis. The categories are the groups'
// words end to end, and each group is one set of the stacked series with its own colour and legend
// entry.
QChart* graphiqueFormes(const QList<BatchPetal>& petals) {
    auto* chart = new QChart;
    styler(chart, QCoreApplication::translate("BatchPlots", "Classes de forme"));
    auto* barres = new QStackedBarSeries;
    barres->setBarWidth(0.7);
    QStringList categories;
    QList<QList<QPair<QString, int>>> comptes;
    for (const ClasseForme& c : classesForme()) {
        comptes << shapeCounts(petals, c.slot);
        for (const auto& m : comptes.last()) categories << m.first;
    }
    int maxi = 0;
    // Index in categories of the first word of group k. When no word outside the table was met the
    // groups have 3, 4 and 2 words, so the second starts at 3, and category 5 gives j = 2, its
    // third word, "étroit".
    int debut = 0;
    for (int k = 0; k < classesForme().size(); ++k) {
        const ClasseForme& c = classesForme().at(k);
        // Stacked, each class's set is zero outside its own words, so every bar stands alone.
        auto* set = new QBarSet(QCoreApplication::translate("BatchPlots", c.nom));
        set->setColor(c.couleur);
        set->setLabelColor(Qt::black);
        set->setLabelFont(policeInterface(15, true));
        for (int i = 0; i < categories.size(); ++i) {
            const int j = i - debut;
            const int v = j >= 0 && j < comptes.at(k).size() ? comptes.at(k).at(j).second : 0;
            // Every set needs a value for every category, zeros included, because Qt pairs values
            // and categories by index.
            set->append(v);
            maxi = std::max(maxi, v);
        }
        debut += comptes.at(k).size();
        barres->append(set);
    }
    barres->setLabelsVisible(true);
    barres->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    barres->setLabelsFormat(QStringLiteral("@value"));
    chart->addSeries(barres);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    stylerAxe(x, QCoreApplication::translate("BatchPlots", "Classe"));
    auto* y = new QValueAxis;
    stylerAxe(y, QCoreApplication::translate("BatchPlots", "Nombre de pétales"));
    // With a highest count of 25 the axis runs to 25 + 2 = 27 and the ticks are ceil(25 / 8) = 4
    // apart. With no word counted it runs from 0 to 1 with a tick step of 1, so neither the range
    // nor the step is ever 0.
    y->setRange(0, maxi + std::max(1, maxi / 10));  // room above the highest bar for its count
    // Ticks start at the anchor 0 and follow a whole step, so the labels without decimals show
    // exact counts.
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(std::max(1, static_cast<int>(std::ceil(maxi / 8.0))));
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    barres->attachAxis(x);
    barres->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignTop);
    return chart;
}

// Once the chart has its size: the sentence of an empty chart centred, and each point of a
// scatter labelled with its petal's number.
void poserTextes(QChart* chart) {
    // childItems also returns the chart's internal items, so the mark under key 0 tells which ones
    // were added here.
    for (QGraphicsItem* item : chart->childItems()) {
        if (item->data(0).toString() != QLatin1String("centre")) continue;
        QRectF r = item->boundingRect();
        r.moveCenter(chart->rect().center());
        item->setPos(r.topLeft());
    }
    struct Point {
        QPointF pos;
        qreal rayon;
        int numero;
        QPointF valeur;
    };
    QList<Point> points;
    // The box and bar series fail this cast, so only scatter points are labelled; that includes
    // the points beside each box plot.
    for (QAbstractSeries* s : chart->series()) {
        auto* xy = qobject_cast<QScatterSeries*>(s);
        if (!xy) continue;
        const QList<int> numeros = xy->property("numeros").value<QList<int>>();
        const QList<QPointF> valeurs = xy->points();
        // Stops at the shorter of the two lists. mapToPosition gives positions in the chart's own
        // coordinates, and markerSize is a diameter, halved to get the radius.
        for (int i = 0; i < valeurs.size() && i < numeros.size(); ++i)
            points << Point{chart->mapToPosition(valeurs.at(i), xy), xy->markerSize() / 2, numeros.at(i), valeurs.at(i)};
    }

    // Each label names exactly the petals of its point, and none covers another label or a
    // marker; one that cannot sit beside its point is joined to it by a line.
    const QFont police = policeInterface(15, true);
    QList<PointNuage> marqueurs;
    for (const Point& p : points) marqueurs << PointNuage{p.pos, p.rayon, p.valeur, p.numero};
    // Sized as the drawn text item is, which is a little larger than the font's metrics say.
    QGraphicsSimpleTextItem essai;
    essai.setFont(police);
    // Measures a label by putting its text in one reused item with the same font, so the size
    // given to placerEtiquettes is the size the label will have when drawn.
    auto taille = [&](const QString& t) {
        essai.setText(t);
        return essai.boundingRect().size();
    };
    const QList<EtiquetteNuage> etiquettes = placerEtiquettes(marqueurs, taille, chart->plotArea());
    for (const EtiquetteNuage& e : etiquettes) {
        if (e.trait) {
            // The nearest point of the label's box to the marker. For a box from 100 to 140 across
            // and 50 to 70 down, a marker at (90, 60) is joined to (100, 60).
            const QPointF bout(std::clamp(e.point.x(), e.boite.left(), e.boite.right()),
                               std::clamp(e.point.y(), e.boite.top(), e.boite.bottom()));
            // Lines and labels are children of the chart: they share its coordinates and are
            // deleted with it. The words under key 0 are how nuageDessine finds them again.
            auto* trait = new QGraphicsLineItem(QLineF(e.point, bout), chart);
            trait->setPen(QPen(QColor(90, 90, 90), 1.5));
            trait->setData(0, QStringLiteral("trait"));
            trait->setZValue(10);  // over the grid
        }
        auto* etiquette = new QGraphicsSimpleTextItem(texteEtiquette(e.numeros), chart);
        etiquette->setFont(police);
        etiquette->setBrush(QColor(30, 30, 30));
        etiquette->setPos(e.boite.topLeft());
        etiquette->setData(0, QStringLiteral("etiquette"));
        etiquette->setZValue(10);
        // The marker this label belongs to, kept so that nuageDessine can pair the label with its
        // line.
        etiquette->setData(1, e.point);
    }
}
}  // namespace

// Takes the list by value because it sorts it. The quartiles are interpolated between neighbours:
// for 10, 12, 15 and 20 the first quartile has h = 3 * 0.25 = 0.75, so it is 10 + 0.75 * 2 = 11.5;
// the median is 13.5 and the third quartile 16.25. An empty list gives a default BoxStats.
BoxStats boxStats(QList<double> values) {
    BoxStats b;
    if (values.isEmpty()) return b;
    std::sort(values.begin(), values.end());
    auto quantile = [&](double p) {
        const double h = (values.size() - 1) * p;
        const int i = static_cast<int>(std::floor(h));
        // With a single value there is no next one to interpolate towards, so that value serves
        // for every quartile.
        if (i + 1 >= values.size()) return values.last();
        return values.at(i) + (h - i) * (values.at(i + 1) - values.at(i));
    };
    b.min = values.first();
    b.q1 = quantile(0.25);
    b.median = quantile(0.5);
    b.q3 = quantile(0.75);
    b.max = values.last();
    return b;
}

// Counts the petals for each word of slot q. The table's words come first, starting at zero, so a
// class no petal has still gets its place; any other word is added at the end in the order met.
// Petals without a word are not counted.
QList<QPair<QString, int>> shapeCounts(const QList<BatchPetal>& petals, int q) {
    QList<QPair<QString, int>> comptes;
    for (const ClasseForme& c : classesForme())
        if (c.slot == q)
            for (const QString& mot : c.mots) comptes << qMakePair(mot, 0);
    for (const BatchPetal& p : petals) {
        const QString mot = texteForme(p, q);
        if (mot.isEmpty()) continue;
        auto it = std::find_if(comptes.begin(), comptes.end(), [&](const auto& c) { return c.first == mot; });
        if (it == comptes.end()) {
            comptes << qMakePair(mot, 1);
        } else {
            ++it->second;
        }
    }
    return comptes;
}

// The second argument is the plural ending: 0 and 1 give "pétale", 2 and more give "pétales".
QString messagePasAssezDePetales(int valued) {
    return QCoreApplication::translate("BatchPlots", 
               "Pas assez de pétales mesurés pour tracer les graphiques : %1 pétale%2 avec des valeurs, "
               "il en faut au moins 2.")
        .arg(valued)
        .arg(valued > 1 ? QStringLiteral("s") : QString());
}

QImage renderBatchPlots(const QList<BatchPetal>& petals) {
    // Charts cannot be built without a QApplication. The null image is the sign writeBatchPlots
    // turns into an error.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
    // The charts get only the petals with values; the heading still gives their number out of the
    // whole batch.
    QList<BatchPetal> mesures;
    for (const BatchPetal& p : petals)
        if (p.values) mesures << p;
    const QString entete = QCoreApplication::translate("BatchPlots", "Mesures des pétales : %1 pétale%2 avec des valeurs sur %3")
                               .arg(mesures.size())
                               .arg(mesures.size() > 1 ? QStringLiteral("s") : QString())
                               .arg(petals.size());

    // Too few petals is not a failure: a smaller picture with an explanation is returned, and
    // writeBatchPlots writes it like any other.
    if (mesures.size() < 2) {
        QImage image(1600, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(policeInterface(26, true));
        painter.drawText(QRect(40, 40, 1520, 60), Qt::AlignLeft | Qt::AlignVCenter, entete);
        painter.setFont(policeInterface(24));
        painter.setPen(QColor(160, 0, 0));
        painter.drawText(QRect(40, 140, 1520, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         messagePasAssezDePetales(mesures.size()));
        return image;
    }

    QGraphicsScene scene;
    QList<QPair<QChart*, QRectF>> graphiques;
    const int largeurBoite = kLargeurImage / 4;
    for (int i = 0; i < 4; ++i)
        graphiques << qMakePair(graphiqueBoite(mesures, kMesuresBoites[i]),
                                QRectF(i * largeurBoite, kHauteurEntete, largeurBoite, kHauteurBoites));
    // The lower row starts at 56 + 620 = 676; the four boxes above it are each 600 wide.
    const int basY = kHauteurEntete + kHauteurBoites;
    graphiques << qMakePair(graphiqueNuage(mesures), QRectF(0, basY, kLargeurNuage, kHauteurBas));
    graphiques << qMakePair(graphiqueFormes(mesures),
                            QRectF(kLargeurNuage, basY, kLargeurImage - kLargeurNuage, kHauteurBas));
    // The geometry must be set and the layout activated before events are processed, so that the
    // axes and series get their final places and poserTextes can map points to positions.
    for (auto& g : graphiques) {
        scene.addItem(g.first);  // the scene owns the charts from here
        g.first->setGeometry(g.second);
        g.first->layout()->activate();
    }
    // The charts place their axes and series when their layout requests are handled.
    QCoreApplication::processEvents();
    for (auto& g : graphiques) poserTextes(g.first);

    const QSize taille(kLargeurImage, basY + kHauteurBas);
    QImage image(taille, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(policeInterface(26, true));
    painter.drawText(QRect(24, 0, kLargeurImage - 48, kHauteurEntete), Qt::AlignLeft | Qt::AlignVCenter, entete);
    // Source and target are the same rectangle, so the scene is drawn unscaled, one unit to a
    // pixel, and the heading's band above it is left alone.
    scene.render(&painter, QRectF(0, kHauteurEntete, taille.width(), taille.height() - kHauteurEntete),
                 QRectF(0, kHauteurEntete, taille.width(), taille.height() - kHauteurEntete));
    // The painter must have finished with the image before it is handed to the caller.
    painter.end();
    return image;
}

// Renders the plots and saves them in resultsDir under the fixed name kGraphiques. On failure it
// returns false and, when erreur is not null, stores a message with the path.
bool writeBatchPlots(const QString& resultsDir, const QList<BatchPetal>& petals, QString* erreur) {
    const QString chemin = QDir(resultsDir).filePath(QString::fromLatin1(kGraphiques));
    const QImage image = renderBatchPlots(petals);
    if (image.isNull()) {
        if (erreur)
            *erreur = QCoreApplication::translate("BatchPlots", "Impossible de tracer les graphiques « %1 » : pas d'application graphique")
                          .arg(QDir::toNativeSeparators(chemin));
        return false;
    }
    QString raison;
    if (!ecrirePng(image, chemin, &raison)) {
        if (erreur)
            *erreur = QCoreApplication::translate("BatchPlots", "Impossible d'écrire les graphiques « %1 » : %2")
                          .arg(QDir::toNativeSeparators(chemin), raison);
        return false;
    }
    return true;
}

// Lays out the scatter at the size it has in the full picture and reports where its markers and
// labels ended up, in the chart's own coordinates. Without a QApplication the result is left at
// its defaults; with fewer than two usable petals the chart has no series, so marqueurs stays
// empty.
NuageDessine nuageDessine(const QList<BatchPetal>& petals) {
    NuageDessine dessin;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return dessin;
    QGraphicsScene scene;
    QChart* chart = graphiqueNuage(petals);
    scene.addItem(chart);
    chart->setGeometry(QRectF(0, 0, kLargeurNuage, kHauteurBas));
    chart->layout()->activate();
    QCoreApplication::processEvents();
    poserTextes(chart);
    dessin.zone = chart->plotArea();
    for (QAbstractSeries* s : chart->series()) {
        auto* xy = qobject_cast<QScatterSeries*>(s);
        if (!xy) continue;
        const QList<int> numeros = xy->property("numeros").value<QList<int>>();
        for (int i = 0; i < xy->points().size() && i < numeros.size(); ++i)
            dessin.marqueurs << PointNuage{chart->mapToPosition(xy->points().at(i), xy), xy->markerSize() / 2,
                                           xy->points().at(i), numeros.at(i)};
    }
    // Collected before the labels are read, because a label has a joining line exactly when one of
    // these starts at its point; poserTextes builds both from the same e.point.
    QList<QLineF> traits;
    for (QGraphicsItem* item : chart->childItems())
        if (auto* l = dynamic_cast<QGraphicsLineItem*>(item); l && item->data(0).toString() == QLatin1String("trait"))
            traits << l->line();
    for (QGraphicsItem* item : chart->childItems()) {
        auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item);
        if (!t || item->data(0).toString() != QLatin1String("etiquette")) continue;
        EtiquetteNuage e;
        // The petal numbers are read back from the label's text, split at commas and spaces: "3,
        // 7" gives 3 and 7.
        for (const QString& n : t->text().split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
            e.numeros << n.toInt();
        e.point = item->data(1).toPointF();
        e.boite = QRectF(t->pos(), t->boundingRect().size());
        e.trait = std::any_of(traits.begin(), traits.end(), [&](const QLineF& l) { return l.p1() == e.point; });
        dessin.etiquettes << e;
    }
    return dessin;
}
