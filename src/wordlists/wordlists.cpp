/*
 * Turns part-of-speech tags in a query into regex alternations built from fixed word tables. A
 * query enters through expand_pos_tags or expand_pos_tags_grouped, which share expand_with and
 * differ in the builders they hand it: one lists words flat, the other factors out the first
 * letter. Verbs are stored as stems, and verb_stem_to_pattern derives their inflected forms, from
 * the irregular table first and by spelling rules otherwise. The grouped path splits that pattern
 * text back into forms, so verb_forms depends on its exact layout. The tables are constant and the
 * functions keep no state between calls.
 */
#include "wordlists/wordlists.hpp"

#include <array>
#include <vector>

namespace tlw::wordlists {
namespace {

// One row of the irregular table, made of views of string literals, so nothing is owned or freed.
// The stem is not repeated among the forms, because verb_stem_to_pattern puts it at the front of
// its list before it reads the row.
struct IrregularVerb {
    std::string_view stem;
    // Five places are as many as the longest row needs: "lie" fills them with lies, lay, lain,
    // lying and lied, while "hit" fills two and leaves three empty. A row with a sixth form would
    // not compile until the size is raised.
    std::array<std::string_view, 5> forms;  // after the stem, in order; unused places are empty
};

// Verb stems, lower case. cry, refuse, reveal, warn and wonder stand twice, each at both places.
constexpr std::array<std::string_view, 524> kVerbs{
    "walk",      "run",      "jump",      "climb",     "crawl",     "creep",    "dance",      "dash",      "drift",
    "drop",      "fall",     "flee",      "float",     "fly",       "follow",   "gallop",     "glide",     "hurry",
    "jog",       "leap",     "limp",      "march",     "move",      "pace",     "plod",       "plunge",    "race",
    "retreat",   "ride",     "roll",      "rush",      "scramble",  "shuffle",  "skip",       "slide",     "slip",
    "sneak",     "sprint",   "stagger",   "step",      "stomp",     "stride",   "stroll",     "stumble",   "swagger",
    "swim",      "swing",    "tiptoe",    "travel",    "trek",      "trip",     "trudge",     "wander",    "break",
    "build",     "burn",     "carry",     "catch",     "chase",     "chop",     "clap",       "clean",     "close",
    "cook",      "cover",    "crash",     "cross",     "crush",     "cut",      "destroy",    "dig",       "drag",
    "draw",      "dress",    "drink",     "drive",     "drown",     "eat",      "enter",      "escape",    "examine",
    "explore",   "fight",    "fill",      "find",      "finish",    "fix",      "fold",       "force",     "gather",
    "give",      "grab",     "grasp",     "grip",      "hang",      "hide",     "hit",        "hold",      "hug",
    "hunt",      "hurt",     "kick",      "kill",      "kiss",      "knock",    "lay",        "lead",      "leave",
    "lick",      "lift",     "light",     "lock",      "make",      "mark",     "mix",        "mount",     "murder",
    "open",      "pack",     "paint",     "pass",      "pat",       "pay",      "pick",       "place",     "plant",
    "play",      "point",    "poke",      "pour",      "press",     "pull",     "punch",      "push",      "put",
    "raise",     "reach",    "read",      "release",   "remove",    "repair",   "replace",    "rescue",    "rest",
    "return",    "rip",      "rob",       "rub",       "save",      "scratch",  "seal",       "search",    "seize",
    "sell",      "send",     "set",       "shake",     "shape",     "share",    "shatter",    "shove",     "show",
    "shut",      "sign",     "sink",      "sit",       "slam",      "slap",     "slash",      "sleep",     "smoke",
    "snatch",    "sort",     "spend",     "spill",     "spit",      "split",    "spread",     "squeeze",   "stab",
    "stand",     "start",    "stay",      "steal",     "stick",     "stop",     "store",      "stretch",   "strike",
    "strip",     "stroke",   "study",     "suck",      "supply",    "support",  "surround",   "survive",   "sweep",
    "switch",    "take",     "taste",     "teach",     "tear",      "test",     "throw",      "tie",       "toss",
    "touch",     "track",    "trade",     "train",     "trap",      "treat",    "trim",       "trust",     "tuck",
    "tug",       "twist",    "type",      "unfold",    "unlock",    "unpack",   "untie",      "use",       "visit",
    "wake",      "wash",     "watch",     "wave",      "wear",      "weave",    "wipe",       "work",      "wrap",
    "write",     "yank",     "admit",     "agree",     "announce",  "answer",   "apologize",  "argue",     "ask",
    "beg",       "blame",    "call",      "chat",      "claim",     "command",  "comment",    "complain",  "confess",
    "confirm",   "convince", "cry",       "curse",     "debate",    "declare",  "demand",     "deny",      "describe",
    "discuss",   "dismiss",  "exclaim",   "explain",   "greet",     "growl",    "grumble",    "grunt",     "hiss",
    "howl",      "insist",   "instruct",  "interrupt", "introduce", "invite",   "joke",       "laugh",     "lecture",
    "lie",       "mention",  "mock",      "mumble",    "murmur",    "mutter",   "nag",        "narrate",   "negotiate",
    "note",      "object",   "offer",     "order",     "persuade",  "plead",    "praise",     "pray",      "preach",
    "promise",   "propose",  "protest",   "question",  "quote",     "rant",     "reassure",   "recommend", "refuse",
    "remind",    "repeat",   "reply",     "report",    "request",   "respond",  "reveal",     "roar",      "say",
    "scold",     "scream",   "shout",     "shriek",    "sigh",      "sing",     "snap",       "sneer",     "sob",
    "speak",     "spell",    "state",     "stutter",   "suggest",   "swear",    "talk",       "tease",     "tell",
    "thank",     "threaten", "urge",      "warn",      "weep",      "whisper",  "wonder",     "yell",      "accept",
    "achieve",   "allow",    "approve",   "assume",    "attempt",   "avoid",    "believe",    "bother",    "care",
    "change",    "choose",   "compare",   "consider",  "contain",   "continue", "control",    "count",     "create",
    "dare",      "decide",   "deliver",   "depend",    "deserve",   "desire",   "determine",  "develop",   "discover",
    "doubt",     "dream",    "earn",      "encourage", "enjoy",     "expect",   "experience", "face",      "fail",
    "fear",      "feel",     "forget",    "forgive",   "guess",     "handle",   "happen",     "hate",      "hear",
    "help",      "hesitate", "hope",      "ignore",    "imagine",   "impress",  "improve",    "include",   "increase",
    "influence", "inform",   "inspire",   "intend",    "interest",  "involve",  "join",       "judge",     "keep",
    "know",      "lack",     "learn",     "like",      "limit",     "listen",   "live",       "lose",      "love",
    "manage",    "matter",   "mean",      "measure",   "meet",      "mind",     "miss",       "need",      "notice",
    "obtain",    "occur",    "owe",       "own",       "perform",   "permit",   "plan",       "please",    "possess",
    "prefer",    "prepare",  "present",   "prevent",   "produce",   "protect",  "prove",      "provide",   "realize",
    "recall",    "receive",  "recognize", "reflect",   "refuse",    "regard",   "regret",     "relate",    "remain",
    "remember",  "require",  "respect",   "reveal",    "risk",      "satisfy",  "seem",       "sense",     "serve",
    "settle",    "solve",    "sound",     "suffer",    "suppose",   "suspect",  "tend",       "think",     "understand",
    "value",     "wait",     "want",      "warn",      "win",       "wish",     "wonder",     "worry",     "ache",
    "bite",      "bleed",    "blink",     "blush",     "breathe",   "chew",     "choke",      "cough",     "cry",
    "faint",     "flinch",   "freeze",    "frown",     "gasp",      "gaze",     "glance",     "glare",     "grin",
    "groan",     "heal",     "itch",      "kneel",     "lean",      "lunge",    "nod",        "pale",      "pant",
    "peer",      "perspire", "quiver",    "shiver",    "shrug",     "smile",    "snore",      "squint",    "stare",
    "starve",    "strain",   "swallow",   "sweat",     "swell",     "tense",    "tremble",    "twitch",    "wince",
    "wink",      "yawn"};

// Adjectives; "poor" stands twice.
constexpr std::array<std::string_view, 271> kAdjectives{
    "big",        "small",       "tiny",      "huge",       "enormous",    "massive",   "vast",       "little",
    "tall",       "short",       "long",      "wide",       "narrow",      "thick",     "thin",       "slim",
    "broad",      "round",       "flat",      "sharp",      "steep",       "deep",      "shallow",    "beautiful",
    "handsome",   "pretty",      "ugly",      "attractive", "gorgeous",    "stunning",  "elegant",    "plain",
    "pale",       "dark",        "bright",    "dull",       "clean",       "dirty",     "neat",       "messy",
    "rough",      "smooth",      "shiny",     "worn",       "ragged",      "faded",     "fresh",      "crisp",
    "wrinkled",   "red",         "blue",      "green",      "yellow",      "black",     "white",      "grey",
    "gray",       "brown",       "golden",    "silver",     "crimson",     "scarlet",   "azure",      "ivory",
    "amber",      "violet",      "pink",      "orange",     "bronze",      "copper",    "soft",       "hard",
    "wet",        "dry",         "cold",      "hot",        "warm",        "cool",      "frozen",     "icy",
    "damp",       "sticky",      "slippery",  "silky",      "velvet",      "wooden",    "stone",      "metal",
    "glass",      "leather",     "cotton",    "happy",      "sad",         "angry",     "afraid",     "scared",
    "frightened", "terrified",   "anxious",   "nervous",    "worried",     "calm",      "peaceful",   "quiet",
    "loud",       "gentle",      "fierce",    "brave",      "cowardly",    "bold",      "shy",        "proud",
    "humble",     "kind",        "cruel",     "mean",       "generous",    "selfish",   "honest",     "clever",
    "stupid",     "wise",        "foolish",   "curious",    "suspicious",  "jealous",   "envious",    "grateful",
    "bitter",     "lonely",      "desperate", "hopeful",    "hopeless",    "guilty",    "innocent",   "stubborn",
    "patient",    "impatient",   "cheerful",  "gloomy",     "grumpy",      "pleasant",  "rude",       "polite",
    "arrogant",   "modest",      "confident", "insecure",   "alive",       "dead",      "awake",      "asleep",
    "conscious",  "unconscious", "healthy",   "sick",       "ill",         "injured",   "wounded",    "tired",
    "exhausted",  "weak",        "strong",    "powerful",   "helpless",    "hungry",    "thirsty",    "drunk",
    "sober",      "pregnant",    "blind",     "deaf",       "mute",        "lame",      "good",       "bad",
    "great",      "terrible",    "wonderful", "awful",      "excellent",   "perfect",   "poor",       "fine",
    "nice",       "lovely",      "horrible",  "dreadful",   "magnificent", "superb",    "decent",     "fair",
    "wicked",     "evil",        "old",       "young",      "ancient",     "modern",    "new",        "recent",
    "early",      "late",        "quick",     "slow",       "fast",        "sudden",    "gradual",    "brief",
    "eternal",    "strange",     "odd",       "weird",      "normal",      "ordinary",  "unusual",    "familiar",
    "foreign",    "rare",        "common",    "special",    "important",   "dangerous", "safe",       "secret",
    "hidden",     "obvious",     "clear",     "certain",    "uncertain",   "possible",  "impossible", "necessary",
    "empty",      "full",        "open",      "closed",     "free",        "busy",      "ready",      "heavy",
    "light",      "loose",       "tight",     "rich",       "poor",        "expensive", "cheap",      "real",
    "fake",       "true",        "false",     "wild",       "tame",        "raw",       "ripe",       "rotten",
    "whole",      "broken",      "complete",  "missing",    "different",   "similar",   "same",       "opposite",
    "separate",   "single",      "double",    "final",      "main",        "major",     "minor"};

// Adverbs and adverb-like words; "smoothly" stands twice. Also the manner-adverb list of the
// adverb analysis.
constexpr std::array<std::string_view, 363> kAdverbs{"quickly",         "slowly",
                                                     "carefully",       "carelessly",
                                                     "quietly",         "loudly",
                                                     "softly",          "gently",
                                                     "roughly",         "firmly",
                                                     "lightly",         "heavily",
                                                     "eagerly",         "reluctantly",
                                                     "deliberately",    "accidentally",
                                                     "gracefully",      "awkwardly",
                                                     "calmly",          "angrily",
                                                     "sadly",           "happily",
                                                     "nervously",       "anxiously",
                                                     "confidently",     "shyly",
                                                     "boldly",          "bravely",
                                                     "fiercely",        "desperately",
                                                     "frantically",     "furiously",
                                                     "silently",        "wearily",
                                                     "lazily",          "briskly",
                                                     "casually",        "cautiously",
                                                     "cheerfully",      "coldly",
                                                     "coolly",          "curiously",
                                                     "darkly",          "deeply",
                                                     "dryly",           "easily",
                                                     "faintly",         "faithfully",
                                                     "flatly",          "fondly",
                                                     "foolishly",       "freely",
                                                     "grimly",          "greedily",
                                                     "hastily",         "helplessly",
                                                     "honestly",        "hungrily",
                                                     "innocently",      "kindly",
                                                     "knowingly",       "lovingly",
                                                     "madly",           "miserably",
                                                     "mysteriously",    "neatly",
                                                     "obediently",      "painfully",
                                                     "patiently",       "playfully",
                                                     "politely",        "poorly",
                                                     "properly",        "proudly",
                                                     "recklessly",      "rudely",
                                                     "ruthlessly",      "sharply",
                                                     "smoothly",        "stiffly",
                                                     "stubbornly",      "suspiciously",
                                                     "sweetly",         "tightly",
                                                     "tiredly",         "viciously",
                                                     "warmly",          "weakly",
                                                     "wickedly",        "wildly",
                                                     "wisely",          "abnormally",
                                                     "absentmindedly",  "adventurously",
                                                     "arrogantly",      "bashfully",
                                                     "beautifully",     "bitterly",
                                                     "bleakly",         "blindly",
                                                     "blissfully",      "boastfully",
                                                     "briefly",         "brightly",
                                                     "broadly",         "busily",
                                                     "cleverly",        "closely",
                                                     "coaxingly",       "colorfully",
                                                     "courageously",    "crossly",
                                                     "cruelly",         "daintily",
                                                     "deceivingly",     "defiantly",
                                                     "delightfully",    "diligently",
                                                     "dimly",           "doubtfully",
                                                     "dreamily",        "elegantly",
                                                     "energetically",   "enthusiastically",
                                                     "evenly",          "excitedly",
                                                     "ferociously",     "fervently",
                                                     "fortunately",     "frankly",
                                                     "frenetically",    "frightfully",
                                                     "generously",      "gladly",
                                                     "gleefully",       "gratefully",
                                                     "healthily",       "helpfully",
                                                     "hopelessly",      "inquisitively",
                                                     "intently",        "interestingly",
                                                     "inwardly",        "irritably",
                                                     "jaggedly",        "jealously",
                                                     "joshingly",       "joyfully",
                                                     "joyously",        "jovially",
                                                     "jubilantly",      "judgementally",
                                                     "justly",          "keenly",
                                                     "kiddingly",       "kindheartedly",
                                                     "kissingly",       "knavishly",
                                                     "knottily",        "knowledgeably",
                                                     "kookily",         "limply",
                                                     "loftily",         "longingly",
                                                     "loosely",         "loyally",
                                                     "majestically",    "meaningfully",
                                                     "mechanically",    "merrily",
                                                     "mockingly",       "mortally",
                                                     "needily",         "nicely",
                                                     "noisily",         "obnoxiously",
                                                     "oddly",           "offensively",
                                                     "officially",      "openly",
                                                     "optimistically",  "overconfidently",
                                                     "owlishly",        "partially",
                                                     "physically",      "positively",
                                                     "potentially",     "powerfully",
                                                     "punctually",      "quaintly",
                                                     "quarrelsomely",   "queasily",
                                                     "queerly",         "questionably",
                                                     "questioningly",   "quirkily",
                                                     "quizzically",     "rapidly",
                                                     "readily",         "reassuringly",
                                                     "regularly",       "reproachfully",
                                                     "restfully",       "righteously",
                                                     "rightfully",      "rigidly",
                                                     "safely",          "scarily",
                                                     "searchingly",     "sedately",
                                                     "seemingly",       "selfishly",
                                                     "separately",      "seriously",
                                                     "shakily",         "sheepishly",
                                                     "shrilly",         "sleepily",
                                                     "smoothly",        "solemnly",
                                                     "solidly",         "speedily",
                                                     "stealthily",      "sternly",
                                                     "strictly",        "successfully",
                                                     "surprisingly",    "swiftly",
                                                     "sympathetically", "tenderly",
                                                     "tensely",         "thankfully",
                                                     "thoughtfully",    "triumphantly",
                                                     "truthfully",      "unabashedly",
                                                     "unaccountably",   "unbearably",
                                                     "unethically",     "unexpectedly",
                                                     "unfortunately",   "unimpressively",
                                                     "unnaturally",     "unnecessarily",
                                                     "upwardly",        "urgently",
                                                     "usefully",        "uselessly",
                                                     "vacantly",        "vaguely",
                                                     "vainly",          "valiantly",
                                                     "verbally",        "victoriously",
                                                     "violently",       "vivaciously",
                                                     "voluntarily",     "wetly",
                                                     "wholly",          "willfully",
                                                     "woefully",        "wonderfully",
                                                     "worriedly",       "wrongly",
                                                     "yawningly",       "yearningly",
                                                     "yieldingly",      "youthfully",
                                                     "zealously",       "zestfully",
                                                     "zestily",         "absolutely",
                                                     "almost",          "barely",
                                                     "completely",      "considerably",
                                                     "entirely",        "especially",
                                                     "exactly",         "extremely",
                                                     "fairly",          "fully",
                                                     "greatly",         "hardly",
                                                     "highly",          "incredibly",
                                                     "intensely",       "merely",
                                                     "mostly",          "nearly",
                                                     "partly",          "perfectly",
                                                     "practically",     "purely",
                                                     "quite",           "rather",
                                                     "remarkably",      "scarcely",
                                                     "slightly",        "somewhat",
                                                     "strongly",        "terribly",
                                                     "thoroughly",      "totally",
                                                     "tremendously",    "truly",
                                                     "utterly",         "vastly",
                                                     "virtually",       "enormously",
                                                     "afterwards",      "already",
                                                     "immediately",     "instantly",
                                                     "eventually",      "finally",
                                                     "formerly",        "frequently",
                                                     "lately",          "meanwhile",
                                                     "occasionally",    "once",
                                                     "presently",       "previously",
                                                     "promptly",        "recently",
                                                     "repeatedly",      "shortly",
                                                     "simultaneously",  "soon",
                                                     "subsequently",    "suddenly",
                                                     "temporarily",     "always",
                                                     "annually",        "continually",
                                                     "daily",           "hourly",
                                                     "monthly",         "never",
                                                     "often",           "rarely",
                                                     "seldom",          "sometimes",
                                                     "yearly",          "actually",
                                                     "apparently",      "certainly",
                                                     "clearly",         "definitely",
                                                     "evidently",       "inevitably",
                                                     "naturally",       "obviously",
                                                     "presumably",      "probably",
                                                     "supposedly",      "surely",
                                                     "undoubtedly",     "commonly",
                                                     "correctly",       "equally",
                                                     "generally"};

// Irregular verbs: the stem, then its further forms in the order they are listed.
constexpr std::array<IrregularVerb, 41> kIrregularVerbs{{
    {"run", {"runs", "ran", "running"}},
    {"eat", {"eats", "ate", "eating", "eaten"}},
    {"fly", {"flies", "flew", "flying", "flown"}},
    {"sit", {"sits", "sat", "sitting"}},
    {"say", {"says", "said", "saying"}},
    {"pay", {"pays", "paid", "paying"}},
    {"win", {"wins", "won", "winning"}},
    {"hit", {"hits", "hitting"}},
    {"cut", {"cuts", "cutting"}},
    {"put", {"puts", "putting"}},
    {"set", {"sets", "setting"}},
    {"lie", {"lies", "lay", "lain", "lying", "lied"}},
    {"give", {"gives", "gave", "giving", "given"}},
    {"take", {"takes", "took", "taking", "taken"}},
    {"ride", {"rides", "rode", "riding", "ridden"}},
    {"hide", {"hides", "hid", "hiding", "hidden"}},
    {"fall", {"falls", "fell", "falling", "fallen"}},
    {"know", {"knows", "knew", "knowing", "known"}},
    {"swim", {"swims", "swam", "swimming", "swum"}},
    {"sing", {"sings", "sang", "singing", "sung"}},
    {"tell", {"tells", "told", "telling"}},
    {"feel", {"feels", "felt", "feeling"}},
    {"hear", {"hears", "heard", "hearing"}},
    {"find", {"finds", "found", "finding"}},
    {"lose", {"loses", "lost", "losing"}},
    {"hold", {"holds", "held", "holding"}},
    {"make", {"makes", "made", "making"}},
    {"keep", {"keeps", "kept", "keeping"}},
    {"meet", {"meets", "met", "meeting"}},
    {"drink", {"drinks", "drank", "drinking", "drunk"}},
    {"break", {"breaks", "broke", "breaking", "broken"}},
    {"speak", {"speaks", "spoke", "speaking", "spoken"}},
    {"write", {"writes", "wrote", "writing", "written"}},
    {"drive", {"drives", "drove", "driving", "driven"}},
    {"throw", {"throws", "threw", "throwing", "thrown"}},
    {"stand", {"stands", "stood", "standing"}},
    {"think", {"thinks", "thought", "thinking"}},
    {"leave", {"leaves", "left", "leaving"}},
    {"fight", {"fights", "fought", "fighting"}},
    {"catch", {"catches", "caught", "catching"}},
    {"teach", {"teaches", "taught", "teaching"}},
}};

// The letter y is left out, so is_vowel counts it as a consonant. The spelling rules in
// verb_stem_to_pattern test y on its own and ask is_vowel about the letter before it.
constexpr std::string_view kVowels = "aeiou";
// A final consonant from this set is doubled after a single vowel ("drop": "dropped").
constexpr std::string_view kDoubling = "bdfgklmnprt";

bool is_vowel(char c) { return kVowels.find(c) != std::string_view::npos; }

// Linear scan over the 41 rows. The result points into the constant table, so it stays valid for
// the whole run; null is the ordinary answer for a regular verb and sends verb_stem_to_pattern on
// to its spelling rules.
const IrregularVerb* irregular(std::string_view stem) {
    for (const IrregularVerb& v : kIrregularVerbs) {
        // Equality covers the whole stem and its case: neither "runs" nor "Run" finds the row for
        // "run". The stems in the table are distinct, so the first hit is the only one.
        if (v.stem == stem) return &v;
    }
    return nullptr;
}

// "(?:" + the words joined with "|" + ")".
template <typename Words>
std::string alternation(const Words& words) {
    // The "(?:" opens a non-capturing group, so an expansion does not shift the numbers of the
    // query's own capture groups. The group also keeps the alternatives from spreading into the
    // text around them: without it, "a big|small dog" would match "a big" or "small dog".
    std::string out = "(?:";
    // A flag decides about the separator, not whether a word has added text, so that an empty word
    // still counts as one. The forms made from an empty stem give "(?:|s|ed|ing)", where the first
    // alternative is the empty one.
    bool first = true;
    for (const auto& w : words) {
        if (!first) out += '|';
        // Words go in unescaped. That suits the tables, which consist of lower-case letters; a
        // word with a regex metacharacter such as a dot would act as pattern syntax.
        out += w;
        first = false;
    }
    out += ')';
    return out;
}

// Builds the verb part of expand_pos_tags as a group of groups, one inner group for each entry of
// kVerbs. It begins "(?:(?:walk|walks|walked|walking)|(?:run|runs|ran|running)|" and goes on in
// table order. A stem listed twice gives its inner group twice, which lengthens the pattern but
// does not change what it matches.
std::string verb_expansion() {
    std::string out = "(?:";
    for (std::size_t i = 0; i < kVerbs.size(); ++i) {
        if (i > 0) out += '|';
        out += verb_stem_to_pattern(kVerbs[i]);
    }
    out += ')';
    return out;
}

// The forms of every verb-table entry, in table order.
std::vector<std::string> verb_forms() {
    // Gets the forms by taking the text made by verb_stem_to_pattern apart again, so the
    // inflection rules live in one place and both expansions see the same forms. Repeated stems
    // are kept: "cry" contributes cry, cries, cried and crying at both of its places.
    std::vector<std::string> out;
    for (std::string_view stem : kVerbs) {
        // Held in a named variable because inner is a view into it; a view of the temporary would
        // dangle once the statement ended.
        const std::string pattern = verb_stem_to_pattern(stem);
        // Cuts off three characters in front and one behind, hence the 4. For "run" the pattern is
        // "(?:run|runs|ran|running)", 24 characters long, so inner takes 20 from position 3.
        // alternation adds these four characters even around an empty word, so the subtraction
        // cannot go below zero; a change to its wrapping has to be made here as well.
        const std::string_view inner = std::string_view(pattern).substr(3, pattern.size() - 4);  // "(?:" ... ")"
        std::size_t from = 0;
        // Walks from bar to bar; the step expression runs after the body, so it searches from the
        // updated start. In "run|runs|ran|running" the bars at 3, 8 and 12 give "run", "runs" and
        // "ran", and the start ends at 13. Splitting at each bar is right only while the text has
        // no nested groups, which holds for a single stem's pattern.
        for (std::size_t bar = inner.find('|'); bar != std::string_view::npos; bar = inner.find('|', from)) {
            out.emplace_back(inner.substr(from, bar - from));
            from = bar + 1;
        }
        // The last form has no bar after it, so the loop leaves it over: "running", from position
        // 13, in the example above.
        out.emplace_back(inner.substr(from));
    }
    return out;
}

// "(?:" + for each first letter in order of appearance, the letter + "(?:" + the rest of each word
// with that letter, in order, joined with "|" + ")", joined with "|" + ")".
template <typename Words>
std::string grouped_alternation(const Words& words) {
    // Records each first letter once, in the order met, and so fixes the order of the groups in
    // the result. The words need not be sorted: after "big", "small" and "broad", letters is "bs"
    // and the slot for b holds "ig|road".
    std::string letters;
    std::array<std::string, 26> rests;
    for (const auto& w : words) {
        // Requires a non-empty word that begins with a lower-case letter: 'a' gives 0 and 'z'
        // gives 25, and another character would index outside rests. The table words and their
        // derived forms meet this. The slot comes from the form's own first letter and not from
        // its stem, so "ate" goes to slot 0 while "eat" goes to slot 4.
        const std::size_t slot = static_cast<std::size_t>(w[0] - 'a');
        // A letter seen for the first time opens its group without a bar. The test asks letters
        // and not whether the slot is empty, because a one-letter word leaves an empty rest: "a"
        // followed by "at" has to become "a(?:|t)", and an emptiness test would drop the bar and
        // lose the plain "a".
        if (letters.find(w[0]) == std::string::npos) {
            letters += w[0];
        } else {
            rests[slot] += '|';
        }
        // The view serves both word types, std::string from verb_forms and std::string_view from
        // the tables, without copying the tail. For a one-letter word, substr(1) is valid and
        // empty.
        rests[slot] += std::string_view(w).substr(1);
    }
    std::string out = "(?:";
    // Regrouping keeps the preference between alternatives intact. Two words can match at the same
    // place only if they begin with the same letter, and such words stay in their original order
    // inside the group. In an engine that takes the first alternative that fits, "walk" is still
    // tried before "walks".
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0) out += '|';
        out += letters[i];
        // The inner group is written even for a letter with one word, so "jog" alone would give
        // "j(?:og)". Without it, the bar in "b(?:ig|road)" would split the outer group into "big"
        // and "road".
        out += "(?:" + rests[static_cast<std::size_t>(letters[i] - 'a')] + ")";
    }
    out += ')';
    return out;
}

// Edits text in place, from left to right. The tag must not be empty, since an empty one is found
// at each position and the search would not end; expand_with passes fixed, non-empty tags.
void replace_all(std::string& text, std::string_view tag, const std::string& with) {
    // The search resumes behind the inserted text, so what was inserted is not scanned for tags.
    // With text "{adj} {adj}" and "(?:big)" as replacement, the first hit is at 0, the next search
    // starts at 7, and the second hit is at 8. Resuming at the hit itself would loop forever if a
    // replacement held its own tag.
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + with.size())) {
        text.replace(at, tag.size(), with);
    }
}

// Lets expand_with find out whether an expansion is needed before it pays for building one.
// Matching is case-sensitive, so "{Verb}" is not a tag and stays in the query as written.
bool contains(const std::string& text, std::string_view tag) { return text.find(tag) != std::string::npos; }

// Replaces the tags with the expansions `verbs`, `adjectives` and `adverbs` make, each made only
// when its tag is there.
template <typename Verbs, typename Adjectives, typename Adverbs>
std::string expand_with(std::string_view query, Verbs verbs, Adjectives adjectives, Adverbs adverbs) {
    std::string text(query);
    // The braces keep the tags apart: "{verb}" does not occur inside "{adverb}", where "verb"
    // follows a d and not a brace. The order of the three steps is free too, because the
    // expansions contain no braces and so cannot bring in a tag for a later step.
    if (contains(text, "{verb}")) replace_all(text, "{verb}", verbs());
    // Long and short spelling count as the same tag and share one expansion, built once. "{adj}"
    // is no part of "{adjective}", which has an e where the short form closes, so the two
    // replacements do not disturb each other in either order.
    if (contains(text, "{adjective}") || contains(text, "{adj}")) {
        const std::string expansion = adjectives();
        replace_all(text, "{adjective}", expansion);
        replace_all(text, "{adj}", expansion);
    }
    // The complete tag is searched, so "{adv}" and "{adj}" do not answer for each other. An
    // unknown tag such as "{noun}" passes all the tests unmatched and stays in the text, braces
    // included.
    if (contains(text, "{adverb}") || contains(text, "{adv}")) {
        const std::string expansion = adverbs();
        replace_all(text, "{adverb}", expansion);
        replace_all(text, "{adv}", expansion);
    }
    return text;
}

}  // namespace

// The span refers to the constant table, so it costs no copy and remains valid for the whole run.
// It lists stems and not inflected forms, and repeated stems appear twice, so a caller that counts
// distinct verbs gets fewer than 524.
std::span<const std::string_view> verbs() { return kVerbs; }
std::span<const std::string_view> adjectives() { return kAdjectives; }
std::span<const std::string_view> adverbs() { return kAdverbs; }

// Returns the stem and its inflected forms as one group, stem first: "dance" gives
// "(?:dance|dances|danced|dancing)". Exactly one branch below adds forms, chosen by the irregular
// table and then by the last letters. The tests compare lower-case letters, so the stem is
// expected in lower case. An empty stem is accepted and gives a pattern that also matches the
// empty string.
std::string verb_stem_to_pattern(std::string_view stem) {
    std::vector<std::string> forms{std::string(stem)};
    const std::size_t n = stem.size();
    // The stem without its last letter, "danc" for "dance" and "cr" for "cry", used by the two
    // branches that replace that letter. The conditional keeps n - 1 from wrapping round when the
    // stem is empty.
    const std::string base(stem.substr(0, n == 0 ? 0 : n - 1));
    // For an empty stem the null character takes the place of a last letter. It equals neither 'e'
    // nor 'y' and is not in kDoubling, so the empty stem reaches the last branch without an index
    // outside the view.
    const char last = n == 0 ? '\0' : stem[n - 1];
    // Has to come before the spelling rules, because they would accept these stems too: "run"
    // would pass the doubling test and become "runned", and "give" would become "gived". The row
    // replaces the rules completely, so a form left out of the row is not filled in by them.
    if (const IrregularVerb* v = irregular(stem)) {
        for (std::string_view f : v->forms) {
            // Skips the unused places of the row. Added as words they would put empty alternatives
            // into the group: "hit" would give "(?:hit|hits|hitting|||)", which matches the empty
            // string.
            if (!f.empty()) forms.emplace_back(f);
        }
    } else if (last == 'e') {
        // Drops the e and adds whole endings. Adding "ed" and "ing" to the full stem would turn
        // "dance" into "danceed" and "danceing".
        forms.insert(forms.end(), {base + "es", base + "ed", base + "ing"});
    } else if (n >= 2 && last == 'y' && !is_vowel(stem[n - 2])) {
        // A y after a consonant turns to i before "es" and "ed" but stays before "ing": "carry"
        // has base "carr" and gives carries, carried and carrying. After a vowel, as in "play",
        // the condition fails and the last branch gives plays, played and playing. The length test
        // comes first so that stem[n - 2] exists.
        forms.insert(forms.end(), {base + "ies", base + "ied", base + "ying"});
    } else if (n >= 3 && kDoubling.find(last) != std::string_view::npos && is_vowel(stem[n - 2]) &&
               !is_vowel(stem[n - 3])) {
        const std::string s(stem);
        // Needs consonant, vowel, consonant at the end. In "drop" these are r, o and p, so the p
        // is doubled in dropped and dropping but not in drops. "jump" fails at the m and "wait" at
        // the a, and both take plain endings. Stems of fewer than three letters do not come here,
        // since stem[n - 3] would lie before the beginning.
        forms.insert(forms.end(), {s + "s", s + last + "ed", s + last + "ing"});
    } else {
        const std::string s(stem);
        // Takes whatever the earlier tests let through: "walk" gives walks, walked and walking. A
        // verb whose forms do not follow the spelling rules needs a row in kIrregularVerbs.
        forms.insert(forms.end(), {s + "s", s + "ed", s + "ing"});
    }
    return alternation(forms);
}

// The flat variant: "very {adj}" becomes "very (?:big|small|tiny|" and so on through the adjective
// table, in its order. The text around the tags is taken over unchanged and unchecked. The
// expansion is rebuilt at each call, so a caller that uses one query repeatedly can save work by
// keeping the result.
std::string expand_pos_tags(std::string_view query) {
    // The builders are passed uncalled, so expand_with runs just those whose tag occurs. For a
    // query with "{adv}" alone, the 524 verb stems are not inflected.
    return expand_with(
        query, verb_expansion, [] { return alternation(kAdjectives); }, [] { return alternation(kAdverbs); });
}

// Accepts the same words as expand_pos_tags, with the first letter factored out: "{adj}" begins
// "(?:b(?:ig|road|eautiful|right|". An engine that tries alternatives one by one can then pass
// over a whole letter group on the first character that does not fit. The two results differ as
// text, so comparing them as strings does not tell whether they mean the same.
std::string expand_pos_tags_grouped(std::string_view query) {
    // Verbs go through verb_forms first, as grouped_alternation needs single words. The nested
    // patterns of verb_expansion begin with a bracket, which has no slot among the 26 letters.
    return expand_with(
        query, [] { return grouped_alternation(verb_forms()); }, [] { return grouped_alternation(kAdjectives); },
        [] { return grouped_alternation(kAdverbs); });
}

}  // namespace tlw::wordlists
