// The address filter's tables, kept as data apart from the rules that use them.
#include "filter_tables.h"

#include <iterator>

namespace filter_tables {

// Top-level labels we accept; a label also passes when it is the beginning of one of these.
const char *const tld_table[] = {
    "com", "org", "edu", "gov", "mil", "net", "int", "arpa", "nato", "museum", "coop", "aero", "name",
    "biz", "info", "pro", "eu", "mobi", "tel", "jobs", "cat", "travel", "ac", "ad", "ae", "af", "ag",
    "ai", "al", "am", "ao", "aq", "ar", "as", "at", "au", "aw", "ax", "az", "ba", "bb", "bd", "be",
    "bf", "bg", "bh", "bi", "bj", "bm", "bn", "bo", "bq", "br", "bs", "bt", "bw", "by", "bz", "ca",
    "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn", "co", "cr", "cu", "cv", "cw", "cx",
    "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "ee", "eg", "er", "es", "et", "eu", "fi",
    "fj", "fk", "fm", "fo", "fr", "ga", "gd", "ge", "gf", "gg", "gh", "gi", "gl", "gm", "gn", "gp",
    "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm", "hn", "hr", "ht", "hu", "id", "ie", "il",
    "im", "in", "io", "iq", "ir", "is", "it", "je", "jm", "jo", "jp", "ke", "kg", "kh", "ki", "km",
    "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc", "li", "lk", "lr", "ls", "lt", "lu", "lv",
    "ly", "ma", "mc", "md", "me", "mg", "mh", "mk", "ml", "mm", "mn", "mo", "mp", "mq", "mr", "ms",
    "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "nc", "ne", "nf", "ng", "ni", "nl", "no", "np",
    "nr", "nu", "nz", "om", "pa", "pe", "pf", "pg", "ph", "pk", "pl", "pm", "pn", "pr", "ps", "pt",
    "pw", "py", "qa", "re", "ro", "rs", "ru", "rw", "sa", "sb", "sc", "sd", "se", "sg", "sh", "si",
    "sk", "sl", "sm", "sn", "so", "sr", "ss", "st", "su", "sv", "sx", "sy", "sz", "tc", "td", "tf",
    "tg", "th", "tj", "tk", "tl", "tm", "tn", "to", "tr", "tt", "tv", "tw", "tz", "ua", "ug", "uk",
    "us", "uy", "uz", "va", "vc", "ve", "vg", "vi", "vn", "vu", "wf", "ws", "ye", "yt", "za", "zm",
    "zw", "app", "art", "bio", "bar", "bet", "bid", "bzh", "boo", "bot", "cfd", "cam", "cpa", "cab",
    "ceo", "dev", "dog", "day", "dad", "eus", "eco", "esq", "fun", "fyi", "fit", "frl", "fan", "foo",
    "gay", "gdn", "gal", "gop", "how", "icu", "ink", "ist", "inc", "kim", "krd", "ltd", "lol", "lat",
    "law", "mom", "moe", "mba", "men", "mov", "nyc", "nrw", "ngo", "new", "one", "ovh", "ooo", "onl",
    "ong", "pub", "pet", "phd", "run", "red", "ren", "rip", "sbs", "sex", "srl", "ski", "soy", "top",
    "tax", "uno", "vip", "vet", "vin", "win", "wtf", "xyz", "xin", "zip", "army", "buzz", "blog",
    "bond", "best", "bike", "band", "blue", "baby", "beer", "bank", "club", "cyou", "care", "chat",
    "city", "cool", "cafe", "cash", "casa", "camp", "date", "diet", "farm", "fund", "fans", "film",
    "fish", "fail", "guru", "gmbh", "golf", "gold", "gift", "game", "gent", "host", "help", "hair",
    "haus", "immo", "kiwi", "kids", "live", "life", "link", "love", "land", "loan", "lgbt", "luxe",
    "limo", "menu", "moda", "news", "navy", "pics", "page", "plus", "porn", "pink", "rest", "rent",
    "ruhr", "rsvp", "shop", "site", "skin", "show", "sale", "scot", "sexy", "surf", "sarl", "tech",
    "team", "tips", "town", "taxi", "toys", "tube", "voto", "vote", "work", "wiki", "wang", "wine",
    "wien", "yoga", "zone", "autos", "adult", "audio", "archi", "actor", "boats", "black", "build",
    "bingo", "bible", "click", "cloud", "coach", "codes", "cards", "cymru", "cheap", "deals", "dance",
    "email", "earth", "faith", "group", "games", "guide", "green", "gives", "gifts", "glass", "gripe",
    "homes", "house", "horse", "irish", "jetzt", "koeln", "kyoto", "legal", "loans", "lease", "media",
    "money", "miami", "movie", "ninja", "nexus", "paris", "party", "press", "photo", "place", "pizza",
    "parts", "promo", "poker", "quest", "rocks", "radio", "rodeo", "rehab", "reise", "store", "space",
    "swiss", "style", "solar", "sport", "sucks", "salon", "shoes", "study", "today", "tokyo", "tools",
    "trade", "tours", "tirol", "tires", "video", "vegas", "vodka", "world", "works", "wales", "watch",
    "agency", "africa", "alsace", "beauty", "berlin", "bayern", "boston", "broker", "center", "church",
    "coffee", "casino", "clinic", "credit", "claims", "camera", "condos", "career", "design", "direct",
    "dental", "doctor", "dating", "degree", "durban", "expert", "events", "energy", "estate", "family",
    "futbol", "global", "garden", "gratis", "giving", "health", "hockey", "hiphop", "insure", "joburg",
    "kaufen", "london", "lawyer", "luxury", "market", "moscow", "makeup", "madrid", "maison", "nagoya",
    "online", "photos", "physio", "quebec", "review", "report", "repair", "reisen", "racing", "realty",
    "studio", "social", "school", "stream", "supply", "sydney", "schule", "soccer", "tattoo", "taipei",
    "tienda", "tennis", "vision", "voyage", "villas", "webcam", "yachts", "academy", "auction",
    "company", "capital", "contact", "careers", "college", "charity", "cologne", "country", "courses",
    "cooking", "coupons", "corsica", "cruises", "cricket", "digital", "domains", "dentist", "express",
    "exposed", "finance", "fitness", "fashion", "forsale", "fishing", "florist", "flights", "flowers",
    "gallery", "hamburg", "holiday", "hosting", "jewelry", "kitchen", "limited", "monster", "markets",
    "network", "okinawa", "organic", "realtor", "reviews", "rentals", "recipes", "systems", "support",
    "science", "singles", "surgery", "trading", "theater", "tickets", "website", "wedding", "zuerich",
    "attorney", "abudhabi", "business", "boutique", "brussels", "builders", "bargains", "clothing",
    "computer", "capetown", "catering", "cleaning", "delivery", "download", "discount", "diamonds",
    "democrat", "exchange", "engineer", "football", "feedback", "graphics", "holdings", "hospital",
    "istanbul", "lighting", "mortgage", "observer", "partners", "pictures", "plumbing", "property",
    "services", "software", "shopping", "saarland", "supplies", "training", "ventures", "yokohama",
    "amsterdam", "barcelona", "community", "christmas", "directory", "education", "equipment",
    "financial", "furniture", "institute", "marketing", "melbourne", "solutions", "vacations",
    "apartments", "associates", "accountant", "consulting", "creditcard", "foundation", "healthcare",
    "immobilien", "industries", "management", "properties", "realestate", "restaurant", "republican",
    "technology", "university", "vlaanderen", "accountants", "blackfriday", "contractors",
    "engineering", "enterprises", "investments", "motorcycles", "photography", "productions",
    "construction", "versicherung", "international",
    nullptr};

// Top-level labels under which a one-character second-level label is accepted.
const char *const single_letter_tld_list =
    "af,ag,ai,am,bb,bm,bw,bz,cc,cd,cg,cl,cm,co,cr,cx,cz,de,dj,dk,fm,fo,gd,gg,gl,gs,gt,gy,hn,ht,im,is,je,"
    "kg,ki,ky,kz,la,ly,md,me,mk,mp,ms,mu,mw,my,na,ne,nf,nu,pe,ph,pl,pn,pr,pro,ro,sl,st,tc,tf,tk,tl,to,tp,"
    "tt,tv,ua,uy,vg,vu,ws";

// Address endings that are rejected: ".x" sub-domains only, "@x" exactly that domain,
// a bare name that domain and any name ending with the same characters.
const char *const excluded_domains[] = {
    // Our own product domain.
    "corvane.com",
    // Bulk-mail, newsletter and transactional delivery services, marketing platforms.
    "mailchimp.com", "list-manage.com", ".mcsv.net", ".mcdlv.net", ".rsgsv.net", "sendgrid.net",
    "sendgrid.com", "mailgun.org", "mailgun.net", "constantcontact.com", "ccsend.com",
    "mandrillapp.com", "sparkpostmail.com", "amazonses.com", "exacttarget.com", "createsend.com",
    "mktomail.com", "hubspotemail.net", "sailthru.com", "responsys.net", "sendinblue.com",
    "aweber.com", "getresponse.com", "icontact.com", "benchmarkemail.com", "postmarkapp.com",
    "mailerlite.com", ".pphosted.com",
    // Free-mail and Internet-access providers (with a dot: their sub-domains only).
    ".gmail.com", ".googlemail.com", ".yahoo.com", ".ymail.com", ".hotmail.com", ".outlook.com",
    ".live.com", ".msn.com", ".aol.com", ".mail.com", ".gmx.com", ".gmx.de", ".gmx.net", ".web.de",
    ".t-online.de", ".freenet.de", ".orange.fr", ".wanadoo.fr", ".free.fr", ".sfr.fr", ".laposte.net",
    ".libero.it", ".virgilio.it", ".tiscali.it", ".mail.ru", ".yandex.ru", ".rambler.ru", ".ukr.net",
    ".seznam.cz", ".wp.pl", ".o2.pl", ".interia.pl", ".onet.pl", ".qq.com", ".163.com", ".126.com",
    ".sina.com", ".naver.com", ".hanmail.net", ".daum.net", ".rediffmail.com", ".comcast.net",
    ".verizon.net", ".att.net", ".sbcglobal.net", ".bellsouth.net", ".cox.net", ".charter.net",
    ".earthlink.net", ".btinternet.com", ".ntlworld.com", ".virginmedia.com", ".shaw.ca",
    ".rogers.com", ".sympatico.ca", ".bigpond.com", ".optusnet.com.au", ".icloud.com", ".me.com",
    "juno.com", "netzero.net",
    // Hosting and server companies.
    "secureserver.net", "hostgator.com", "bluehost.com", "hostmonster.com", "justhost.com", "ovh.net",
    "amazonaws.com", "linode.com", "rackspace.com",
    // Large web companies, social networks and online services.
    "google.com", "facebook.com", "facebookmail.com", "twitter.com", "linkedin.com", "youtube.com",
    "microsoft.com", "apple.com", "amazon.com", "instagram.com", "pinterest.com", "tumblr.com",
    "reddit.com", "dropbox.com", "skype.com",
    // Retailers, carriers and airlines.
    "amazon.com", "ebay.com", "walmart.com", "bestbuy.com", "royalmail.com", "fedex.com", "usps.com",
    "dhl.com", "delta.com", "lufthansa.com", "britishairways.com",
    // Government domains of the United Kingdom.
    ".gov.uk", ".mod.uk", ".police.uk", ".parliament.uk", ".nhs.uk",
    // The reserved example domains and the organisation that administers them.
    "@example.com", "example.net", "example.org", "iana.org",
    // Australian businesses and institutions.
    "telstra.com.au", "commbank.com.au", "westpac.com.au", "nab.com.au", "woolworths.com.au",
    "qantas.com.au", "auspost.com.au", "abc.net.au", "unimelb.edu.au",
    // The country codes tt, ht and co: every address ending in these two letters.
    "tt", "ht", "co",
    nullptr};

// Address beginnings of automated senders and machine-made local parts.
const char *const excluded_prefixes[] = {
    "root@", "www-data@", "postmaster", "mailer-daemon", "microsoftexchange", "apache",
    "e500_smtp_mail_service", "bounce", "sender", "subscribe", "unsub", "mail.", "notification",
    "3d", "3b", "_", "-", "donot", nullptr};

// Text anywhere in the address: list, bounce and notification hosts, image names, company mail hosts.
const char *const excluded_substrings[] = {
    "image0",
    "@paypal.",  // a payment service
    "subscribe@", "abuse@", "@lists", "static.", "@listman", "@mailman", "@newswires",
    "@email.nytimes.com",  // a publisher's newsletter host
    "@newsgroups", "@newsletter", "@news.", "@notification", ".qmail@",
    "@amtrak.com",  // a rail-travel company
    ".jpg@", ".png@", ".gif@",
    "@microsoft.onmicrosoft.com",  // one company's hosted-mail tenant
    ".globalnotifications.", "@forums", "@bounce", "bounces", "@localhost",
    "@dreamhost.com",          // a hosting company
    "@users.sourceforge.net",  // a software-project hosting site
    "alert-service@",
    "@bnc3.mailjet.com",  // a bulk-mail service's sending hosts
    "@notify.", "@smtp.", nullptr};

// Words that mark an automated sender when they occur in the local part.
const char *const local_part_words[] = {"bounce", "daemon", "response", "spam", "newsletter", nullptr};

// Large free web-mail services whose very short local parts are rejected.
const char *const free_mail_list_a[] = {"gmail.com", "yahoo.com", "hotmail.com", nullptr};

// Large free web-mail services for local parts up to five bytes; the fourth numbers its mailboxes.
const char *const free_mail_list_b[] = {"outlook.com", "aol.com", "mail.ru", "qq.com",
                                        "163.com", "126.com", "yandex.ru", nullptr};

// The web-mail service that hands out 36-byte "outlook_" alias addresses.
const char *const alias_domain = "outlook.com";

// Real domains with a one-character second-level label under a three-letter top-level label.
const char *const one_letter_domains[] = {"q.com", "x.com", nullptr};

static_assert(std::size(tld_table) == kTldCount + 1);
static_assert(std::size(excluded_domains) == kExcludedDomainCount + 1);
static_assert(std::size(excluded_prefixes) == kExcludedPrefixCount + 1);
static_assert(std::size(excluded_substrings) == kExcludedSubstringCount + 1);
static_assert(std::size(local_part_words) == kLocalPartWordCount + 1);
static_assert(std::size(free_mail_list_a) == kFreeMailACount + 1);
static_assert(std::size(free_mail_list_b) == kFreeMailBCount + 1);
static_assert(std::size(one_letter_domains) == kOneLetterDomainCount + 1);

}  // namespace filter_tables
