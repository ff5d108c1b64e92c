/*
 * Builds Japanese diary text from the fixed phrase arrays below, taking every choice from the
 * caller's CBenchRandom, so the same sequence of random draws yields the same text. Sentence
 * chains an opening, optional middles, an action, an optional aside and an ending, and Body,
 * DocumentText and CsvText repeat such pieces until a length target is reached. Titles join title
 * words until a drawn length is reached. The byte-sized generators overshoot and then truncate to
 * the exact requested size.
 */
#include "bench/diarytextpool.h"

#include <array>

#include "bench/benchrandom.h"

namespace {

const std::array kOpenings = {
    u"今日は", u"朝から", u"午前中は", u"午後は", u"夕方、", u"夜になって", u"昼休みに", u"週末の",
    u"久しぶりに", u"会社で", u"駅前の", u"近所の公園で", u"母と", u"友人の佐藤さんと", u"子どもたちと",
    u"一人で", u"帰り道に", u"雨の中", u"仕事の後", u"出張先の大阪で", u"日曜日の朝、", u"寝る前に",
    u"ランチの時間に", u"家族みんなで", u"同僚の田中さんと", u"電車の中で", u"久々の休日に",
};

const std::array kMiddles = {
    u"少しだけ", u"のんびりと", u"思い切って", u"急いで", u"ゆっくり", u"なんとなく", u"予定どおり",
    u"予定より早く", u"いつもの道を通って", u"傘を持たずに", u"コーヒーを片手に", u"スマホで地図を見ながら",
    u"3km ほど歩いて", u"10時過ぎに", u"バスに乗って", u"新しい靴で", u"昨日の続きとして", u"半日かけて",
    u"Wi-Fi がつながらないまま", u"1,200円の定食を食べてから", u"久しぶりに PC を開いて", u"メモを取りながら",
};

const std::array kActions = {
    u"散歩に出かけた", u"本を一冊読み終えた", u"カフェで休憩した", u"会議が長引いてしまった",
    u"夕飯はカレーにした", u"桜が満開だった", u"洗濯物を片付けた", u"部屋の掃除をした",
    u"図書館で調べものをした", u"映画を観に行った", u"新しいレシピに挑戦した", u"写真をたくさん撮った",
    u"友だちに手紙を書いた", u"スーパーで買い物をした", u"庭の花に水をやった", u"早めに寝ることにした",
    u"資料をまとめ終えた", u"Zoom で打ち合わせをした", u"駅まで自転車で行った", u"温泉に入って温まった",
    u"家計簿をつけた", u"ピアノの練習をした", u"月がとてもきれいだった", u"紅葉を見に行った",
    u"雪かきをした", u"ラジオを聴きながら料理をした", u"電車が遅れて困った", u"昔のアルバムを眺めた",
};

const std::array kAsides = {
    u"（思ったより混んでいた）", u"「また来よう」と思った", u"気分がすっきりした", u"少し疲れた",
    u"とても楽しかった", u"明日も頑張ろう", u"反省点も多い", u"次は家族と来たい", u"天気に恵まれた",
    u"いい一日だった", u"予想外の出来事だった", u"ちょっと寒かった", u"OK をもらえて安心した",
};

// Four of the eight entries are the same full stop, which weights it against the other endings.
const std::array kEndings = {u"。", u"。", u"。", u"。", u"！", u"……。", u"？", u"〜。"};

const std::array kTitleWords = {
    u"散歩日和", u"雨の一日", u"久しぶりの再会", u"仕事が忙しい", u"花見", u"引っ越しの準備", u"温泉旅行",
    u"初めての料理", u"のんびり休日", u"家族で外食", u"図書館へ", u"映画の日", u"大掃除", u"誕生日",
    u"夏祭り", u"紅葉狩り", u"初雪", u"年末の買い出し", u"出張", u"健康診断", u"ピアノ発表会", u"新しい PC",
    u"GW の計画", u"友人と電話", u"梅雨入り", u"台風接近", u"静かな夜", u"公園でピクニック", u"読書の秋",
};

const std::array kTitleJoins = {u"と", u"・", u"、", u"の後で", u"　"};

const std::array kStickyTexts = {
    u"牛乳を買う", u"歯医者 15:30", u"佐藤さんに電話", u"燃えないゴミは木曜日", u"図書館の本を返す",
    u"誕生日プレゼントを選ぶ", u"資料を金曜までに提出", u"薬を飲む（朝・夜）", u"Wi-Fi のパスワードを変える",
    u"年賀状の準備", u"車検 3月末まで", u"母の日に花を贈る", u"プランターに水やり",
};

const std::array kShops = {u"スーパー", u"コンビニ", u"ドラッグストア", u"書店", u"八百屋", u"ホームセンター"};
const std::array kItems = {u"食料品", u"日用品", u"本", u"野菜", u"文房具", u"電池", u"洗剤", u"お菓子"};

// The arrays deduce their element type as const char16_t*, so each null-terminated literal needs
// converting before it can be appended.
QString Q(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

QString SDiaryBody::PlainText() const {
    QString text;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        // The break goes only between paragraphs, so there is no trailing newline, and bold runs
        // lose their styling here.
        if (i > 0) text += u'\n';
        for (const SBodyRun& run : paragraphs[i].runs) text += run.text;
    }
    return text;
}

QString CDiaryTextPool::Title(CBenchRandom& rng, int minUnits, int maxUnits) {
    const int target = int(rng.Range(minUnits, maxUnits));
    QString title = Q(rng.Pick(kTitleWords));
    while (title.size() < target) title += Q(rng.Pick(kTitleJoins)) + Q(rng.Pick(kTitleWords));
    // Words are appended whole until the title reaches the target, so the cut at maxUnits can
    // split the last word.
    title.truncate(maxUnits);
    // Never end on a joining word or a space.
    while (title.size() > minUnits && (title.endsWith(u'と') || title.endsWith(u'・') || title.endsWith(u'、') ||
                                       title.endsWith(u'　') || title.endsWith(u' ')))
        title.chop(1);
    return title;
}

QString CDiaryTextPool::MonthNoteTitle(CBenchRandom& rng, int year, int month) {
    static const std::array kKinds = {u"のまとめ", u"の目標", u"のふりかえり", u"の予定"};
    // The month is not zero-padded: month 3 gives "3月" followed by the drawn kind.
    return QStringLiteral("%1年%2月").arg(year).arg(month) + Q(rng.Pick(kKinds));
}

QString CDiaryTextPool::YearNoteTitle(CBenchRandom& rng, int year) {
    static const std::array kKinds = {u"年の抱負", u"年をふりかえって", u"年の目標と記録"};
    return QString::number(year) + Q(rng.Pick(kKinds));
}

QString CDiaryTextPool::Sentence(CBenchRandom& rng) {
    QString s = Q(rng.Pick(kOpenings));
    const int middles = int(rng.Range(0, 2));
    // A comma goes only between consecutive middles, so the last middle runs straight into the
    // action.
    for (int i = 0; i < middles; ++i) s += Q(rng.Pick(kMiddles)) + (i + 1 < middles ? QStringLiteral("、") : QString());
    s += Q(rng.Pick(kActions));
    if (rng.Chance(0.35)) s += QStringLiteral("。") + Q(rng.Pick(kAsides));
    s += Q(rng.Pick(kEndings));
    return s;
}

SDiaryBody CDiaryTextPool::Body(CBenchRandom& rng, int targetUnits) {
    SDiaryBody body;
    qsizetype total = 0;
    // The total counts UTF-16 units plus one per paragraph break, so a body can exceed the target
    // by up to one sentence; if targetUnits is 0 or less, the body is empty.
    while (total < targetUnits) {
        SBodyParagraph para;
        const int sentences = int(rng.Range(2, 6));
        // -1 means no bold run. The index is drawn from the planned sentence count, so if the
        // inner loop stops early, that paragraph may get no bold run at all.
        const int boldAt = rng.Chance(1.0 / 6.0) ? int(rng.Below(std::uint64_t(sentences))) : -1;
        QString plain;
        for (int i = 0; i < sentences && total < targetUnits; ++i) {
            const QString sentence = Sentence(rng);
            total += sentence.size();
            if (i == boldAt) {
                // Pending plain text is flushed first so the runs keep sentence order: with
                // sentences A, B, C and boldAt 1, the runs are A plain, B bold, C plain.
                if (!plain.isEmpty()) para.runs.push_back({plain, false});
                para.runs.push_back({sentence, true});
                plain.clear();
            } else {
                plain += sentence;
            }
        }
        if (!plain.isEmpty()) para.runs.push_back({plain, false});
        if (!para.runs.empty()) body.paragraphs.push_back(std::move(para));
        // This stands for the newline PlainText inserts between paragraphs.
        ++total;  // the line break
    }
    return body;
}

QString CDiaryTextPool::StickyText(CBenchRandom& rng) {
    QString text = Q(rng.Pick(kStickyTexts));
    if (rng.Chance(0.4)) text += QStringLiteral("　／　") + Q(rng.Pick(kStickyTexts));
    // The limit is in UTF-16 units and may cut the second note text partway through.
    text.truncate(64);
    return text;
}

QByteArray CDiaryTextPool::DocumentText(CBenchRandom& rng, qsizetype bytes) {
    QByteArray out;
    // The spare room covers the last line, which can pass `bytes` before the truncation.
    out.reserve(bytes + 256);
    int line = 1;
    while (out.size() < bytes) {
        out += QByteArray::number(line++) + ". ";
        out += Sentence(rng).toUtf8();
        out += rng.Chance(0.2) ? "\r\n\r\n" : "\r\n";
    }
    // The cut can fall inside a line or inside a multi-byte UTF-8 character.
    out.truncate(bytes);
    return out;
}

QByteArray CDiaryTextPool::CsvText(CBenchRandom& rng, qsizetype bytes, int year, int month) {
    // The header counts toward `bytes`; if `bytes` is smaller than the header, the result is just
    // the header cut short.
    QByteArray out = QStringLiteral("日付,店,品目,金額,メモ\r\n").toUtf8();
    int day = 1;
    while (out.size() < bytes) {
        // %4 and %5 are filled by the two-string arg call; the memo column stays empty unless the
        // 0.2 chance adds an aside.
        out += QStringLiteral("%1/%2/%3,%4,%5,%6,%7\r\n")
                   .arg(year)
                   .arg(month, 2, 10, QLatin1Char('0'))
                   .arg(day, 2, 10, QLatin1Char('0'))
                   .arg(Q(rng.Pick(kShops)), Q(rng.Pick(kItems)))
                   .arg(rng.Range(100, 9800))
                   .arg(rng.Chance(0.2) ? Q(rng.Pick(kAsides)) : QString())
                   .toUtf8();
        // Days cycle from 1 to 28 (28 % 28 + 1 = 1), so every row is a valid day in any month.
        day = day % 28 + 1;
    }
    out.truncate(bytes);
    return out;
}
