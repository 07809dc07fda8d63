/*
 * Holds the window's texts in many languages as one UTF-8 constant and turns it into a lookup
 * table on request. builtinTableText decodes the constant to a QString, and builtinTable hands
 * that string to parseTableText, so a built-in text passes the same checks as one read from a
 * file. In the constant a line without delimiters opens a section, and the rows after it belong to
 * that section until the next such line. The constant is read-only and nothing is cached, so the
 * functions need no order of calls, but each call decodes the whole text again.
 */
#include "i18n/builtin_table.h"

#include "i18n/languages.h"

#include <QDebug>

namespace vandrel::i18n {

namespace {

// Kept byte for byte in the table layout so that the reader of translation
// files reads it too. One source line per table line; \001 is the cell
// delimiter U+0001 (octal, because a hex escape would swallow a following
// letter A-F or digit). Every cell is used exactly as written here: leading,
// trailing and doubled spaces count (the Turkish "COM açılamadı " ends with
// one). The dialog captions are in English in every column.
constexpr char8_t kTable[] =
    u8"stCaptions_Unicode\r\n"
    u8"TfrmMain\001Vandrel\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"ClearButton\001Erase trace\001Traceren wissen\001Effacer la trace\001\001Borrar rastro\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"TraceLabel\001Trace\001Traceren\001Trace\001Nachverfolgung\001Rastrear\001Traccia\001Trag\001İz Sür\001Spor\001Spåra\001Трассировка\001Pokaż log\001跟踪\001Spor\001Localitzar\001\001Трассировка\001\r\n"
    u8"COMPorts\001Select COM Port\001Selecteer COM Poort\001Ports COM disponibles\001Auswahl COM-Port\001Puertos COM Disponibles\001Porte COM disponibili\001Dostupni COM priključci\001Uygun COM girişleri\001Tilgængelige COM-porte\001Disponibla COM-portar\001Выберите COM-порт\001Wybór portu COM\001\001\001\001\001\001\r\n"
    u8"BaudRates\001Baud rate (19200)\001Baud rate (19200)\001Baud rate (19200)\001\001Velocidad Baudios (19200)\001velocità di trasmissione (19200)\001\001Baud rate (19200)\001\001\001Скорость передачи данных (19200)\001\001\001\001\001\001\001\r\n"
    u8"PowerLevels\001RF Power level\001RF Kracht niveau\001RF Niveau d'énergie\001\001RF Nivel de potencia\001RF Livello di potenza\001RF Razina snage\001RFGüç seviyesi\001\001RF Kraftnivå\001RF Уровень мощности\001RF Poziom mocy\001\001RF Kraftnivå\001\001\001\001\r\n"
    u8"Channels\001RF Channel (C)\001RF Kanaal (C)\001RF Canal (C)\001RF Kanal (C)\001RF Canal (C)\001RF Canale (C)\001RF Kanal (C)\001RF Kanal (C)\001\001RF Kanal (C)\001\001RF kanal (C)\001\001RF Kanal (C)\001\001\001\001\r\n"
    u8"SpTBXToolbar1\001SpTBXToolbar1\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"SpTBXExit\001Exit\001Afsluiten\001&Quitter\001Beenden\001Salida\001Esci\001Izlaz\001Çıkış\001A&fslut\001Avsluta\001Выход\001Wyjście\001退出\001Avslutt\001Sortir\001\001Выход\001\r\n"
    u8"SpTBXSave\001Save\001Bewaren\001Sauver\001\001Guardar\001Salva\001Spremi\001Kaydet\001Gem\001Spara\001Сохранить\001Zapi&sz\001保存(S)\001Lagre\001\001\001Зберегти\001\r\n"
    u8"SpTBXRead\001Read\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"SpTBXSubmenuDefaults\001Defaults..\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"SpTBXSubmenuLanguage\001Language..\001Taal..\001&Langue..\001S&prache..\001Idioma..\001Lingua..\001Jezik..\001Dil..\001Sprog..\001Språk..\001Язык...\001Język...\001语言..\001Språk..\001Idioma..\001\001Мова\001\r\n"
    u8"SpTBXHelp\001Help\001&Help\001&Aide\001&Hilfe\001Ayuda\001Guida\001Pomoć\001Yardım\001&Hjælp\001Hjälp\001Помощь\001Pomoc\001帮助\001Hjelp\001Ajuda\001Segítség\001Допомога\001\r\n"
    u8"SpTBXKelvara\001Kelvara\001Kelvara\001Kelvara\001Kelvara\001Kelvara\001Kelvara\001Kelvara\001Kelvara\001Kelvara\001Kelvara\001Kelvara\001\001\001Kelvara\001\001\001Kelvara\001\r\n"
    u8"SpTBXFactory\001Factory\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"TBXLangX\001Your language\001Uw Taal\001Votre langue\001Ihre Sprache\001Tu idioma\001Tua Lingua\001Tvoj jezik\001Diliniz\001Dit sprog\001Ditt språk\001Ваш язык\001Twój język\001选择语言\001Ditt språk:\001El teu idioma\001\001Ваша мова\001\r\n"
    u8"stHints_Unicode\r\n"
    u8"stDisplayLabels_Unicode\r\n"
    u8"stFonts_Unicode\r\n"
    u8"stMultiLines_Unicode\r\n"
    u8"BaudRates.Items\0019600,19200\0019600,19200\0019600,19200\0019600,19200\0019600,19200\0019600,19200\0019600,19200\0019600,19200\0019600,19200\0019600,19200\001\001\001\001\001\001\001\001\r\n"
    u8"PowerLevels.Items\001\"10 dBm\",\"12 dBm\",\"14 dBm\",\"16 dBm\",\"18 dBm\"\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"Channels.Items\001C,D,E,F,10,11,12,13,14,15,16,17\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"stDlgsCaptions_Unicode\r\n"
    u8"Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001Warning\001\r\n"
    u8"Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001Error\001\r\n"
    u8"Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001Information\001\r\n"
    u8"Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001Confirm\001\r\n"
    u8"Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001&Yes\001\r\n"
    u8"No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001&No\001\r\n"
    u8"OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001OK\001\r\n"
    u8"Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001Cancel\001\r\n"
    u8"Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001&Abort\001\r\n"
    u8"Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001&Retry\001\r\n"
    u8"Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001&Ignore\001\r\n"
    u8"All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001&All\001\r\n"
    u8"No To All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001N&o to All\001\r\n"
    u8"Yes To All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001Yes to &All\001\r\n"
    u8"Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001&Help\001\r\n"
    u8"stStrings_Unicode\r\n"
    u8"IDS_3\001Unable to locate Common Application Data folder.\001Kan Aplicatie Data map niet vinden\001Impossible de trouver le dossier Common Application Data.\001Der Ordner für gemeinsame Anwendungsdaten konnte nicht gefunden werden.\001No se puede localizar la carpeta de Datos Comunes de la Aplicación.\001Inpossibile trovare la cartella dei dati delle applicazioni comuni.\001Ne mogu naci Common Application Data direktorij.\001Common Application Data dosyasi bulunamadi.\001Kan ikke finde folderen Programmer\\Fælles Filer\001Hittar inte mappen Program\\Gemensamma filer\001Не удалось найти папку Common Application Data\001Nie znaleziono katalogu (%ALLUSERSPROFILE%\\Application Data)  lub (%ProgramData%).\001无法找到常见应用程序数据的文件夹\001Kan ikke finne mappen: Common Application Data\001Incapaç de localitzar la carpeta de dades de l'aplicació\001\001Не вдалося знайти папку Common Application Data\001\r\n"
    u8"IDS_4\001This is a Critical Error.\001Kritieke fout\001Ceci est une erreur critique.\001Dies ist ein kritischer Fehler.\001Error Critico.\001Errore critico.\001Ovo je kriticna greška.\001Bu Kritik bir Hatadir.\001Dette er en kritisk fejl.\001Detta är ett kritisk fel.\001Критическая ошибка\001Błąd krytyczny.\001出现了一个严重的错误\001Dette er en kritisk feil.\001Aquest és un error crític\001\001Критична помилка\001\r\n"
    u8"IDS_7\001If you are willing to help translate this program\001Als u bereid bent om mee te helpen dit programma\001Si vous êtes disposé à aider à traduire ce programme\001Wenn Sie bereit sind zu helfen, dieses Programm in Ihre\001Si eres capaz de ayudar a traducir este programa\001Se volete contribuire alla traduzione del programma\001Ako želiš pomoći u prijevodu ovog programa\001Programı kendi dilinize çevirmek için\001Hvis du er interesseret i at hjælpe med at oversætte dette program\001Om du har intresse för att hjälpa med att översätta detta program\001Если вы готовы помочь перевести эту программу\001Jeśli chcesz pomóc w tłumaczeniu programu\001如果您希望帮助翻译本程序\001Hvis du er interessert i å hjelpe meg oversette dette\001Si Estàs Disposat A Ajudar A Traduir Aquest Programa\001\001Якщо ви готові допомогти перевести цю програму\001\r\n"
    u8"IDS_8\001into your language, please send me an email.\001te vertalen in uw eigen taal , stuur mij dan een email.\001en votre langue, veuillez m'envoyer un email.\001Sprache zu übersetzen, senden sie mir bitte eine Email.\001en tu idioma, por favor enviame un email.\001nella Vostra lingua, inviatemi cortesemente una e-mail.\001na svoj jezik, molim te pošalji mi email.\001yardım etmek isterseniz, lütfen bana mail atınız\001til dit sprog, så send venligst en e-mail.\001till ditt språk, skicka vänligen ett mail.\001на ваш язык, вышлите мне по электронной почте сообщение\001na swój język, skontaktuj się przez email\001成为自己的语言，请发送电子邮件\001programmet til ditt språk, vennligst send meg en epost.\001En El Teu Idioma, Si Us Plau Envia'm Un Missatge De Correu Electrònic\001\001на вашу мову, надішліть мені по електронній пошті повідомлення\001\r\n"
    u8"IDS_62\001Read parameters..\001Lees parameters ..\001Lire les paramètres ..\001\001Leer parámetros ...\001Leggi i parametri ..\001\001\001Læs parametre ..\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_63\001Enter AT mode\001Ga naar de AT-modus\001Entrer en mode AT\001\001Entrar en modo AT\001Entra in modalità AT\001\001\001Indtast AT-tilstand\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_64\001Baud\001Baud\001Baud\001Baud\001Baudios\001Baud\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_65\001Channel\001Kanaal\001Canal\001Kanal\001Canal\001Canale\001Kanal\001Kanal\001Channel\001Kanal\001Kанал\001kanał\001渠道\001Kanal\001\001Csatorna:\001Kанал\001\r\n"
    u8"IDS_66\001Power\001Macht\001Puissance\001\001Poder\001Energia\001Vlast\001Güç\001Strøm\001Kraft\001Мощность\001Moc\001功率\001Makt\001\001\001\001\r\n"
    u8"IDS_67\001Exit AT mode\001Verlaat de AT-modus\001Quitter le mode AT\001\001Salir del modo AT\001Esci dalla modalità AT\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_74\001Write Kelvara\001Schrijf Kelvara\001Écrire Kelvara\001\001Escribir Kelvara\001Scrivi Kelvara\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_75\001Factory Reset\001Fabrieksinstellingen\001Retour aux paramètres d'usine\001\001Reset de fábrica\001Reset di fabbrica\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_86\001Not a valid port\001Geen geldige poort\001Pas un port valide\001\001No es un puerto válido\001Non è una porta valida\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_93\001Write changes\001Schrijf veranderingen\001Écrire des modifications\001\001Escribir cambios\001Scrivi cambiamenti\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_97\001Failed to open COM\001Mislukt openen COM\001Impossible d'ouvrir COM\001\001No se pudo abrir COM\001Impossibile aprire COM\001Neuspjelo otvaranje COM\001COM açılamadı \001\001\001Невозможно открыть COM порт\001Nie udało się otworzyć COM\001无法打开COM端口\001\001\001\001\001\r\n"
    u8"IDS_201\001The network key file %1 does not exist. Channels other than C need it; nothing was sent to the modem.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_202\001The network key file %1 has no valid Prefix (28 hexadecimal digits). Nothing was sent to the modem.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_203\001The network key file %1 has no valid key for channel %2 (4 hexadecimal digits). Nothing was sent to the modem.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_204\001The modem refused the command %1. Nothing more was sent and nothing was stored; the changes are still pending, so Save can be tried again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_205\001The connection to COM%1 was lost. Check the cable and pick the port again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_206\001The help program %1 was not found.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_207\001The help program %1 could not be started.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_208\001The translation file %1 could not be used, so the built-in texts are shown.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_209\001Unable to write to %1\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_210\001The device %1 is not there. Check that the modem is plugged in, then pick the port again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_211\001Permission denied for %1: your user must belong to the group \"%2\", which owns the device. Add your user to that group (as root: adduser YOUR-NAME %2), then log in again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_212\001Permission denied for %1: your user may not read and write the device.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_213\001%1 is in use by another program. Close that program, then pick the port again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_214\001%1 could not be opened: %2\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_215\001No device is known for this port number.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_216\001The modem did not answer %1 in time. Nothing more was sent and nothing was stored; the changes are still pending, so Save can be tried again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_217\001The modem did not answer %1 in time, so its values were not read. Pick Read to try again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_218\001The modem refused the command %1, so its values were not read. Pick Read to try again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_219\001The modem refused the command %1. Nothing more was sent and nothing was stored; the preset can be tried again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"IDS_220\001The modem did not answer %1 in time. Nothing more was sent and nothing was stored; the preset can be tried again.\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"stOtherStrings_Unicode\r\n"
    u8"SpTBXToolbar1.ChevronHint\001More Buttons|\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\001\r\n"
    u8"stLocales_Unicode\r\n"
    u8"stCollections_Unicode\r\n"
    u8"stCharSets_Unicode\r\n";

} // namespace

// The position of a cell decides its language, so an empty cell still needs its delimiter.
// BaudRates.Items has ten filled cells followed by eight delimiters: the first closes column 10
// and the other seven stand for the empty columns 11 to 17. Leaving one out would move the later
// languages of that row by one column. An octal escape ends after three digits at the latest, so
// the \0019600 in that row is U+0001 followed by the text 9600.
QString builtinTableText()
{
    // sizeof counts the terminating zero of the literal, hence the minus one; without it the
    // string would end in U+0000 after the last CR LF. As char8_t is one byte wide, sizeof is also
    // the length in bytes, and passing it spares fromUtf8 a search for the end. char8_t is a type
    // of its own, so the pointer is cast to const char*, through which the bytes of any object may
    // be read. The result is a separate UTF-16 copy: the two bytes of "ç" become one QChar, so
    // positions in it are not byte offsets in the constant.
    return QString::fromUtf8(reinterpret_cast<const char*>(kTable), qsizetype(sizeof(kTable) - 1));
}

// Some cells have an inner form that must survive an edit. yourLanguageMessage joins IDS_7 and
// IDS_8 with a line break, and the German sentence is split after "in Ihre", so the two cells have
// to be translated together. The .Items cells hold comma text: in PowerLevels.Items each entry is
// quoted because it contains a space, and fromCommaText would read five entries from it, "10 dBm"
// to "18 dBm". Markers such as %1 and %2 in IDS_203 stand for values and have to appear in a
// translation as well.
TranslationTable builtinTable()
{
    // Takes the parser's reason when it refuses the text. It is read only in the branch where no
    // table came back, so its content does not matter after a successful parse.
    QString error;
    // The number of columns is passed in because the text has no line that states it.
    // kLanguageCount is 17, the same number that sizes the menu states, so a new language means
    // changing several places together: the constant, one more closed cell in each row of the
    // text, a name in builtinLanguageNames and an item in languageMenuItems. The new column goes
    // at the end, since a language's number is its column and is also what the settings file
    // keeps.
    std::optional<TranslationTable> table = parseTableText(builtinTableText(), kLanguageCount, &error);
    // Cannot happen with the text above (the tests read it); an empty table
    // would still leave every lookup answering with the empty text.
    if (!table) {
        // The reason is an argument of "%s" and not the format itself, because a percent sign in
        // it, for instance from a quoted %1, would otherwise be taken for a conversion. qPrintable
        // points into a temporary byte array that is gone after this statement, so the pointer
        // must not be stored. The log entry is the one explicit sign of the failure, as the return
        // type has no room for an error.
        qCritical("built-in translation table: %s", qPrintable(error));
        // Starts from a default-made table and adds no rows, so the result is either the whole
        // parsed text or nothing of it, not the part that was read before the parser gave up.
        TranslationTable empty;
        // Set by hand because there is no parsed table to take the count from. Code that reads
        // languageCount from the fallback then finds 17, the number that was given to the parser
        // above.
        empty.languageCount = kLanguageCount;
        // Ends the failure case here, so the dereference below is reached only with a value
        // present. The caller gets an ordinary table, and the program can go on without its texts.
        return empty;
    }
    // Moving the optional first makes the dereference an rvalue, so the table is moved into the
    // return value. A plain *table would name an object inside the optional, which the language
    // does not move from by itself, and all rows would be copied. The optional still counts as
    // filled afterwards but its table is moved from, so nothing may read it after this point.
    return *std::move(table);
}

} // namespace vandrel::i18n
