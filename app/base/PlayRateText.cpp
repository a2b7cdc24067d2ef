/*
 * Formats a play-rate code as text: a whole rate as "4X", one over n as "-4X", any other fraction
 * with one decimal, so 3/2 gives "1.5X".
 */
#include "PlayRateText.h"

#include "AVPlayRates.h"

QString PlayRateText(int rateCode) {
    const AVPlayRate rate = AVPLAY_RateOf(rateCode);
    if (rate.denominator == 1)
        return QStringLiteral("%1X").arg(rate.numerator);
    if (rate.numerator == 1)
        return QStringLiteral("-%1X").arg(rate.denominator);
    return QStringLiteral("%1X").arg(QString::number(
        static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator), 'f', 1));
}
