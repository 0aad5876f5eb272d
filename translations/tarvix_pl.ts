<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="pl_PL">
<context>
    <name>Engine</name>
    <message>
        <source>--- Found %1 installation path: %2</source>
        <translation>--- Znaleziono ścieżkę instalacji %1: %2</translation>
    </message>
    <message>
        <source>--- Wine prefix: %1</source>
        <translation>--- Prefiks Wine: %1</translation>
    </message>
    <message>
        <source>---%1 PRO for PIC installation path: %2</source>
        <translation>---Ścieżka instalacji %1 PRO for PIC: %2</translation>
    </message>
    <message>
        <source>---mC PRO for PIC installation path: %1</source>
        <translation>---Ścieżka instalacji mC PRO for PIC: %1</translation>
    </message>
    <message>
        <source>%1 PRO for PIC (ver %2) installation path: %3.</source>
        <translation>Ścieżka instalacji %1 PRO for PIC (wersja %2): %3.</translation>
    </message>
    <message>
        <source>%1 PRO for PIC installation path: %2.</source>
        <translation>Ścieżka instalacji %1 PRO for PIC: %2.</translation>
    </message>
    <message>
        <source>%1 PRO for PIC installation path: %2. Previous path remains in effect.</source>
        <translation>Ścieżka instalacji %1 PRO for PIC: %2. Obowiązuje nadal poprzednia ścieżka.</translation>
    </message>
    <message>
        <source>%1 installation path has not been found!</source>
        <translation>Nie znaleziono ścieżki instalacji %1!</translation>
    </message>
    <message>
        <source>%1 path has not been found!</source>
        <translation>Nie znaleziono ścieżki %1!</translation>
    </message>
    <message>
        <source>In case of multiple installations another installation path may be chosen.</source>
        <translation>Jeśli kompilator jest zainstalowany kilka razy, można wybrać inną ścieżkę instalacji.</translation>
    </message>
    <message>
        <source>No installation path has been found!</source>
        <translation>Nie znaleziono ścieżki instalacji!</translation>
    </message>
    <message>
        <source>Try finding compiler installation path manually.</source>
        <translation>Spróbuj wskazać ścieżkę instalacji kompilatora ręcznie.</translation>
    </message>
    <message>
        <source>Replacement libs run in both families: choose whose mE libs to restore (P18, P16enh or All).</source>
        <translation>Biblioteki zastępcze działają w obu rodzinach: wybierz, których biblioteki mE przywrócić (P18, P16enh lub Obie).</translation>
    </message>
    <message>
        <source>The x or Escape closes the panel without a change.</source>
        <translation>Krzyżyk lub Escape zamyka panel bez zmian.</translation>
    </message>
    <message>
        <source>Choose configuration of replacement libs remembering that some are interdependent.</source>
        <translation>Wybierz konfigurację bibliotek zastępczych, pamiętając, że niektóre zależą od siebie.</translation>
    </message>
    <message>
        <source>(Configuration may be always modified at later time or mE libs restored.)</source>
        <translation>(Konfigurację można zawsze zmienić później albo przywrócić biblioteki mE.)</translation>
    </message>
    <message>
        <source>(Configuration may always be modified at later time or mE libs restored.)</source>
        <translation>(Konfigurację można zawsze zmienić później albo przywrócić biblioteki mE.)</translation>
    </message>
    <message>
        <source>Choose their configuration remembering that some are interdependent.</source>
        <translation>Wybierz ich konfigurację, pamiętając, że niektóre zależą od siebie.</translation>
    </message>
    <message>
        <source>Replacement libs have been successfully installed.</source>
        <translation>Biblioteki zastępcze zostały zainstalowane.</translation>
    </message>
    <message>
        <source>New replacement libs have been successfully installed.</source>
        <translation>Nowe biblioteki zastępcze zostały zainstalowane.</translation>
    </message>
    <message>
        <source>Accept or modify their present configuration to make them active.</source>
        <translation>Zatwierdź lub zmień ich obecną konfigurację, aby je włączyć.</translation>
    </message>
    <message>
        <source>Replacement libs are now installed in ../Packages/Morvane directory together with Tarvix program.</source>
        <translation>Biblioteki zastępcze są teraz zainstalowane w katalogu ../Packages/Morvane razem z programem Tarvix.</translation>
    </message>
    <message>
        <source>The desktop shortcut could not be created (the log says why).</source>
        <translation>Nie udało się utworzyć skrótu na pulpicie (przyczyna w dzienniku).</translation>
    </message>
    <message>
        <source>WARNING: program assumes that original mE libs are located in ..\Uses\P18 and P16_Enh directories! Restore original libs if altered.</source>
        <translation>UWAGA: program zakłada, że oryginalne biblioteki mE znajdują się w katalogach ..\Uses\P18 i P16_Enh! Jeśli zostały zmienione, przywróć oryginalne.</translation>
    </message>
    <message>
        <source>Action abandoned.</source>
        <translation>Zaniechano działania.</translation>
    </message>
    <message>
        <source>It is not possible to proceed!</source>
        <translation>Nie można kontynuować!</translation>
    </message>
    <message>
        <source>Replacement libs are about to be updated. Proceed?</source>
        <translation>Biblioteki zastępcze zostaną zaktualizowane. Kontynuować?</translation>
    </message>
    <message>
        <source>Replacement libs are to be installed. Proceed?</source>
        <translation>Biblioteki zastępcze zostaną zainstalowane. Kontynuować?</translation>
    </message>
    <message>
        <source>(Head the warning below!)</source>
        <translation>(Zwróć uwagę na ostrzeżenie poniżej!)</translation>
    </message>
    <message>
        <source>Saving mE libs...</source>
        <translation>Zapisywanie bibliotek mE...</translation>
    </message>
    <message>
        <source>Failed to copy all mE libs!</source>
        <translation>Nie udało się skopiować wszystkich bibliotek mE!</translation>
    </message>
    <message>
        <source>All files copied successfully.</source>
        <translation>Wszystkie pliki zostały skopiowane.</translation>
    </message>
    <message>
        <source>The saved mE libs are kept as they are.</source>
        <translation>Zapisane biblioteki mE pozostają bez zmian.</translation>
    </message>
    <message>
        <source>Fatal error!</source>
        <translation>Błąd krytyczny!</translation>
    </message>
    <message>
        <source>Fatal error - could not restore all mE libs!</source>
        <translation>Błąd krytyczny – nie udało się przywrócić wszystkich bibliotek mE!</translation>
    </message>
    <message>
        <source>Fatal error - could not copy all chosen libs for %1!</source>
        <translation>Błąd krytyczny – nie udało się skopiować wszystkich wybranych bibliotek dla %1!</translation>
    </message>
    <message>
        <source>mE libs for %1 have been restored.</source>
        <translation>Biblioteki mE dla %1 zostały przywrócone.</translation>
    </message>
    <message>
        <source>If compiler is running then click Refresh in Library Manager.</source>
        <translation>Jeśli kompilator jest uruchomiony, kliknij Refresh w Library Manager.</translation>
    </message>
    <message>
        <source>No replacement lib was chosen. mE libs remain active for %1.</source>
        <translation>Nie wybrano żadnej biblioteki zastępczej. Dla %1 pozostają aktywne biblioteki mE.</translation>
    </message>
    <message>
        <source>Chosen replacement libs for %1 have been activated.</source>
        <translation>Wybrane biblioteki zastępcze dla %1 zostały włączone.</translation>
    </message>
    <message>
        <source>Replacement libs activation has been cancelled.</source>
        <translation>Anulowano włączanie bibliotek zastępczych.</translation>
    </message>
    <message>
        <source>mE libraries for %1 are active</source>
        <translation>Dla %1 aktywne są biblioteki mE</translation>
    </message>
    <message>
        <source>No change to active replacement libraries configuration.</source>
        <translation>Konfiguracja aktywnych bibliotek zastępczych nie zmieniła się.</translation>
    </message>
    <message>
        <source>Operation canceled</source>
        <translation>Operacja anulowana</translation>
    </message>
    <message>
        <source>If you modified pertinent mE libs (for example Delays) or installed new compiler version then let the program save new libs. To do that or to overwrite changed libs click on "mE Libs" button</source>
        <translation>Jeśli zmieniono odpowiednie biblioteki mE (na przykład Delays) albo zainstalowano nową wersję kompilatora, pozwól programowi zapisać nowe biblioteki. Aby to zrobić albo nadpisać zmienione biblioteki, kliknij przycisk „Biblioteki mE”</translation>
    </message>
    <message>
        <source>Unguarded: no lock can be taken on this compiler folder, another Tarvix window is not kept out.</source>
        <translation>Bez ochrony: nie można zablokować tego folderu kompilatora, inne okno Tarvix nie jest wykluczone.</translation>
    </message>
    <message>
        <source>Replacement libs are not installed yet.</source>
        <translation>Biblioteki zastępcze nie są jeszcze zainstalowane.</translation>
    </message>
    <message>
        <source>There is no need to restore mE libs.</source>
        <translation>Nie ma potrzeby przywracania bibliotek mE.</translation>
    </message>
    <message>
        <source>mE libs are active. Do you want to overwrite them?</source>
        <translation>Aktywne są biblioteki mE. Czy chcesz je nadpisać?</translation>
    </message>
    <message>
        <source>Are you sure you want to overwrite current mE libs?</source>
        <translation>Czy na pewno nadpisać obecne biblioteki mE?</translation>
    </message>
    <message>
        <source>Close any other instances of Tarvix and press OK</source>
        <translation>Zamknij pozostałe okna programu Tarvix i naciśnij OK</translation>
    </message>
    <message>
        <source>Replacement libs for mC PRO for PIC do not exist yet.</source>
        <translation>Biblioteki zastępcze dla mC PRO for PIC jeszcze nie istnieją.</translation>
    </message>
    <message>
        <source>Sorry.</source>
        <translation>Przykro nam.</translation>
    </message>
    <message>
        <source>Cannot find the Help file!</source>
        <translation>Nie można znaleźć pliku pomocy!</translation>
    </message>
    <message>
        <source>Cannot read the Help file!</source>
        <translation>Nie można odczytać pliku pomocy!</translation>
    </message>
    <message>
        <source>To exit Help, double-click on Help window or press any button.</source>
        <translation>Aby zamknąć pomoc, kliknij dwukrotnie okno pomocy lub naciśnij dowolny przycisk.</translation>
    </message>
    <message>
        <source>Press Enter or OK to take %1.</source>
        <translation>Naciśnij Enter lub OK, aby wybrać %1.</translation>
    </message>
    <message>
        <source>Cancel or Escape closes the panel without a change.</source>
        <translation>Anuluj lub Escape zamyka panel bez zmian.</translation>
    </message>
    <message>
        <source>There is no folder %1.</source>
        <translation>Nie ma folderu %1.</translation>
    </message>
    <message>
        <source>Type a Linux path (/home/...) or a Windows path of the Wine prefix (C:\...).</source>
        <translation>Wpisz ścieżkę Linuksa (/home/...) lub ścieżkę Windows prefiksu Wine (C:\...).</translation>
    </message>
    <message>
        <source>Type the folder's full path (C:\... or \\server\share\...).</source>
        <translation>Wpisz pełną ścieżkę folderu (C:\... lub \\serwer\udział\...).</translation>
    </message>
    <message>
        <source>This does not seem to be mE compiler for PIC installation path.</source>
        <translation>To nie wygląda na ścieżkę instalacji kompilatora mE dla PIC.</translation>
    </message>
    <message>
        <source>Cannot identify the compiler!</source>
        <translation>Nie można rozpoznać kompilatora!</translation>
    </message>
    <message>
        <source>It is not possible to proceed with chosen path!</source>
        <translation>Z wybraną ścieżką nie można kontynuować!</translation>
    </message>
    <message>
        <source>The %1 page holds a choice that differs from what is in force in %2.</source>
        <translation>Strona %1 zawiera wybór inny niż obowiązujący w %2.</translation>
    </message>
    <message>
        <source>Apply the %1 page too? Yes applies both pages, No applies the %2 page alone, Cancel goes back to the pages.</source>
        <translation>Zastosować też stronę %1? Tak stosuje obie strony, Nie tylko stronę %2, Anuluj wraca do stron.</translation>
    </message>
    <message>
        <source>Replacement libs package has been removed from %1.</source>
        <translation>Pakiet bibliotek zastępczych został usunięty z %1.</translation>
    </message>
    <message>
        <source>The package was not removed.</source>
        <translation>Pakiet nie został usunięty.</translation>
    </message>
    <message>
        <source>There is no replacement libs package to remove in this compiler folder.</source>
        <translation>W tym folderze kompilatora nie ma pakietu bibliotek zastępczych do usunięcia.</translation>
    </message>
    <message>
        <source>Delays</source>
        <translation>Opóźnienia</translation>
    </message>
    <message>
        <source>EEPROM</source>
        <translation>EEPROM</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>String and Conversions</source>
        <translation>Napisy i konwersje</translation>
    </message>
    <message>
        <source>Math</source>
        <translation>Matematyka</translation>
    </message>
    <message>
        <source>Floating Point Math</source>
        <translation>Zmiennoprzecinkowa</translation>
    </message>
    <message>
        <source>P18 family</source>
        <translation>Rodzina P18</translation>
    </message>
    <message>
        <source>Enhanced family</source>
        <translation>Rodzina Enhanced</translation>
    </message>
    <message>
        <source>P18 and P16enh</source>
        <translation>P18 i P16enh</translation>
    </message>
    <message>
        <source>both families</source>
        <translation>obu rodzin</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Nie można zapisać %1: %2</translation>
    </message>
    <message>
        <source>Could not write %1 !</source>
        <translation>Nie udało się zapisać %1 !</translation>
    </message>
    <message>
        <source>Operation canceled.</source>
        <translation>Operacja anulowana.</translation>
    </message>
    <message>
        <source>Chosen files copied successfully.</source>
        <translation>Wybrane pliki zostały skopiowane.</translation>
    </message>
    <message>
        <source>Failure!</source>
        <translation>Niepowodzenie!</translation>
    </message>
    <message>
        <source>Unfortunately, replacement libs for mC PRO for PIC do not exist yet :(</source>
        <translation>Niestety, biblioteki zastępcze dla mC PRO for PIC jeszcze nie istnieją :(</translation>
    </message>
    <message>
        <source>To install replacement libs click on 'Replacement Libs'</source>
        <translation>Aby zainstalować biblioteki zastępcze, kliknij „Zastępcze”</translation>
    </message>
    <message>
        <source>To check which replacement libs are active click on 'Replacement Libs'</source>
        <translation>Aby sprawdzić, które biblioteki zastępcze są aktywne, kliknij „Zastępcze”</translation>
    </message>
    <message>
        <source>Current mE libs are active.</source>
        <translation>Aktywne są obecne biblioteki mE.</translation>
    </message>
    <message>
        <source>The package was not removed: its configuration files cannot be read.</source>
        <translation>Pakiet nie został usunięty: nie można odczytać jego plików konfiguracyjnych.</translation>
    </message>
    <message>
        <source>Nothing has been changed.</source>
        <translation>Nic nie zostało zmienione.</translation>
    </message>
    <message>
        <source>The package was not removed: some mE libs are not whole (see the log).</source>
        <translation>Pakiet nie został usunięty: niektóre biblioteki mE nie są kompletne (zob. dziennik).</translation>
    </message>
    <message>
        <source>Their saved copies are kept in the package folder.</source>
        <translation>Ich zapisane kopie pozostają w folderze pakietu.</translation>
    </message>
    <message>
        <source>The package's record names no saved mE lib: the mE libs in force could not be checked against it.</source>
        <translation>Rejestr pakietu nie wymienia żadnej zapisanej biblioteki mE: nie można było porównać z nim obowiązujących bibliotek mE.</translation>
    </message>
    <message>
        <source>mE libs of P18 and P16enh checked against the package's record.</source>
        <translation>Biblioteki mE rodzin P18 i P16enh porównane z rejestrem pakietu.</translation>
    </message>
    <message>
        <source>saved mE libs removed</source>
        <translation>zapisane biblioteki mE usunięte</translation>
    </message>
    <message>
        <source>Replacement libs package has been removed.</source>
        <translation>Pakiet bibliotek zastępczych został usunięty.</translation>
    </message>
    <message>
        <source>Needed subdirectories have been created in ...\Packages directory</source>
        <translation>Potrzebne podkatalogi zostały utworzone w katalogu ...\Packages</translation>
    </message>
    <message>
        <source>Copying mE libs...</source>
        <translation>Kopiowanie bibliotek mE...</translation>
    </message>
    <message>
        <source>Failed to copy all of specified files!</source>
        <translation>Nie udało się skopiować wszystkich podanych plików!</translation>
    </message>
    <message>
        <source>Copying replacement libs files...</source>
        <translation>Kopiowanie plików bibliotek zastępczych...</translation>
    </message>
    <message>
        <source>Failed to install replacement libs!</source>
        <translation>Nie udało się zainstalować bibliotek zastępczych!</translation>
    </message>
    <message>
        <source>This is the copy of Tarvix installed in the package: it has no package to install. Start Tarvix from the folder of its distribution.</source>
        <translation>To jest kopia programu Tarvix zainstalowana w pakiecie: nie ma pakietu do zainstalowania. Uruchom Tarvix z folderu jego dystrybucji.</translation>
    </message>
    <message>
        <source>The desktop shortcut could not be created.</source>
        <translation>Nie udało się utworzyć skrótu na pulpicie.</translation>
    </message>
    <message>
        <source>Another Tarvix window is working on the libraries of this compiler.</source>
        <translation>Inne okno programu Tarvix pracuje na bibliotekach tego kompilatora.</translation>
    </message>
    <message>
        <source>Finish or cancel its command first, then try again.</source>
        <translation>Najpierw zakończ lub anuluj jego polecenie, a potem spróbuj ponownie.</translation>
    </message>
    <message>
        <source>Copying mE libs to compiler "Uses" directory...</source>
        <translation>Kopiowanie bibliotek mE do katalogu „Uses” kompilatora...</translation>
    </message>
    <message>
        <source>Choose the compiler's installation folder (it holds Uses\P18) or type its path below, then press OK.</source>
        <translation>Wybierz folder instalacji kompilatora (zawiera Uses\P18) albo wpisz jego ścieżkę poniżej i naciśnij OK.</translation>
    </message>
    <message>
        <source>Copying chosen libs to "%1" directory...</source>
        <translation>Kopiowanie wybranych bibliotek do katalogu „%1”...</translation>
    </message>
    <message>
        <source>replacement lib %1 has been copied</source>
        <translation>skopiowano bibliotekę zastępczą %1</translation>
    </message>
    <message>
        <source>mE lib %1 has been copied</source>
        <translation>skopiowano bibliotekę mE %1</translation>
    </message>
    <message>
        <source>stock lib %1 has been copied</source>
        <translation>skopiowano oryginalną bibliotekę %1</translation>
    </message>
    <message>
        <source>example %1 has been copied</source>
        <translation>skopiowano przykład %1</translation>
    </message>
    <message>
        <source>configuration file %1 has been copied</source>
        <translation>skopiowano plik konfiguracyjny %1</translation>
    </message>
    <message>
        <source>document %1 has been copied</source>
        <translation>skopiowano dokument %1</translation>
    </message>
    <message>
        <source>program %1 has been copied</source>
        <translation>skopiowano program %1</translation>
    </message>
    <message>
        <source>initialization file %1 has been copied</source>
        <translation>skopiowano plik inicjalizacyjny %1</translation>
    </message>
    <message>
        <source>help file %1 has been copied</source>
        <translation>skopiowano plik pomocy %1</translation>
    </message>
    <message>
        <source>file %1 has been copied</source>
        <translation>skopiowano plik %1</translation>
    </message>
    <message>
        <source>Accept changes nothing in %1.</source>
        <translation>Włącz niczego nie zmieni w %1.</translation>
    </message>
    <message>
        <source>mE Libs changes nothing in %1.</source>
        <translation>Biblioteki mE niczego nie zmienią w %1.</translation>
    </message>
    <message>
        <source>Accept puts %1 replacement libs in force in %2.</source>
        <translation>Włącz wprowadzi w %2 biblioteki zastępcze (liczba: %1).</translation>
    </message>
    <message>
        <source>Accept puts %1 replacement lib in force in %2.</source>
        <translation>Włącz wprowadzi w %2 bibliotekę zastępczą (liczba: %1).</translation>
    </message>
    <message>
        <source>Accept puts %1 replacement libs in force in %2 and brings back %3 stock libs.</source>
        <translation>Włącz wprowadzi w %2 biblioteki zastępcze (liczba: %1) i przywróci oryginalne (liczba: %3).</translation>
    </message>
    <message>
        <source>Accept puts %1 replacement libs in force in %2 and brings back %3 stock lib.</source>
        <translation>Włącz wprowadzi w %2 biblioteki zastępcze (liczba: %1) i przywróci oryginalną (liczba: %3).</translation>
    </message>
    <message>
        <source>Accept puts %1 replacement lib in force in %2 and brings back %3 stock libs.</source>
        <translation>Włącz wprowadzi w %2 bibliotekę zastępczą (liczba: %1) i przywróci oryginalne (liczba: %3).</translation>
    </message>
    <message>
        <source>Accept brings back %1 stock libs in %2.</source>
        <translation>Włącz przywróci w %2 oryginalne biblioteki (liczba: %1).</translation>
    </message>
    <message>
        <source>Accept brings back %1 stock lib in %2.</source>
        <translation>Włącz przywróci w %2 oryginalną bibliotekę (liczba: %1).</translation>
    </message>
    <message>
        <source>mE Libs brings back %1 stock libs in %2.</source>
        <translation>Biblioteki mE przywrócą w %2 oryginalne biblioteki (liczba: %1).</translation>
    </message>
    <message>
        <source>mE Libs brings back %1 stock lib in %2.</source>
        <translation>Biblioteki mE przywrócą w %2 oryginalną bibliotekę (liczba: %1).</translation>
    </message>
    <message>
        <source>Do you wish to create a desktop shortcut</source>
        <translation>Czy utworzyć na pulpicie skrót</translation>
    </message>
    <message>
        <source>to Tarvix program?</source>
        <translation>do programu Tarvix?</translation>
    </message>
</context>
<context>
    <name>WindowText</name>
    <message>
        <source>Read documentation about the exception mechanism</source>
        <translation>Przeczytaj dokumentację mechanizmu wyjątków</translation>
    </message>
    <message>
        <source>Configuration of replacement libraries</source>
        <translation>Konfiguracja bibliotek zastępczych</translation>
    </message>
    <message>
        <source>mE-like</source>
        <translation>jak mE</translation>
    </message>
    <message>
        <source>Uncheck only if not deeper than one-level pointer function calls are used</source>
        <translation>Odznacz tylko wtedy, gdy wywołania funkcji przez wskaźnik są co najwyżej jednopoziomowe</translation>
    </message>
    <message>
        <source> Math Libs options </source>
        <translation> Opcje bibliotek Math </translation>
    </message>
    <message>
        <source>math exceptions</source>
        <translation>wyjątki matem.</translation>
    </message>
    <message>
        <source>no exceptions</source>
        <translation>bez wyjątków</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Wszystkie</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Żadne</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Find another installation path</source>
        <translation>Znajdź inną ścieżkę instalacji</translation>
    </message>
    <message>
        <source>Find installation path</source>
        <translation>Znajdź ścieżkę instalacji</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Foldery</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Folder path</source>
        <translation>Ścieżka folderu</translation>
    </message>
    <message>
        <source>Type a folder: /home/... or C:\Program Files (x86)\...</source>
        <translation>Wpisz folder: /home/... lub C:\Program Files (x86)\...</translation>
    </message>
    <message>
        <source>A Linux path, or a Windows path of the compiler's Wine prefix; Enter selects the folder</source>
        <translation>Ścieżka Linuksa albo ścieżka Windows w prefiksie Wine kompilatora; Enter wybiera folder</translation>
    </message>
    <message>
        <source>Type a folder: C:\Program Files (x86)\...</source>
        <translation>Wpisz folder: C:\Program Files (x86)\...</translation>
    </message>
    <message>
        <source>The folder's full path (C:\... or \\server\share\...); Enter selects the folder</source>
        <translation>Pełna ścieżka folderu (C:\... lub \\serwer\udział\...); Enter wybiera folder</translation>
    </message>
    <message>
        <source>Hidden</source>
        <translation>Ukryte</translation>
    </message>
    <message>
        <source>Show hidden folders (Ctrl+H)</source>
        <translation>Pokaż ukryte foldery (Ctrl+H)</translation>
    </message>
    <message>
        <source>Remove Package...</source>
        <translation>Usuń pakiet...</translation>
    </message>
    <message>
        <source>Library Versions...</source>
        <translation>Wersje bibliotek...</translation>
    </message>
    <message>
        <source>Which mE libs to restore?</source>
        <translation>Przywróć mE dla:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Obie</translation>
    </message>
    <message>
        <source>Versions...</source>
        <translation>Wersje...</translation>
    </message>
    <message>
        <source>Versions</source>
        <translation>Wersje</translation>
    </message>
    <message>
        <source>The versions of each library that the package keeps: put one back as the saved mE lib (Ctrl+Shift+V)</source>
        <translation>Wersje każdej biblioteki przechowywane przez pakiet: przywróć jedną jako zapisaną bibliotekę mE (Ctrl+Shift+V)</translation>
    </message>
    <message>
        <source>Remove package...</source>
        <translation>Usuń pakiet...</translation>
    </message>
    <message>
        <source>Restore the mE libs of both families and remove the replacement libs package from this compiler (Ctrl+Shift+Del)</source>
        <translation>Przywróć biblioteki mE obu rodzin i usuń pakiet bibliotek zastępczych z tego kompilatora (Ctrl+Shift+Del)</translation>
    </message>
    <message>
        <source>File system</source>
        <translation>System plików</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Katalog domowy</translation>
    </message>
    <message>
        <source>Kept when another version became the saved mE lib.</source>
        <translation>Zachowana, gdy zapisaną biblioteką mE stała się inna wersja.</translation>
    </message>
    <message>
        <source>Kept as it stood in force, changed by somebody else, before Tarvix overwrote it.</source>
        <translation>Zachowana w postaci, w jakiej obowiązywała, zmieniona przez kogoś innego, zanim Tarvix ją nadpisał.</translation>
    </message>
    <message>
        <source>Kept as it stood in force before Tarvix overwrote it.</source>
        <translation>Zachowana w postaci, w jakiej obowiązywała, zanim Tarvix ją nadpisał.</translation>
    </message>
    <message>
        <source>A compiled file that the set-up or Accept deleted, so that the compiler rebuilds it.</source>
        <translation>Plik skompilowany, który instalacja lub Zatwierdź usunęły, aby kompilator zbudował go na nowo.</translation>
    </message>
    <message>
        <source>Library Versions</source>
        <translation>Wersje bibliotek</translation>
    </message>
    <message>
        <source>&amp;Family:</source>
        <translation>&amp;Rodzina:</translation>
    </message>
    <message>
        <source>Family</source>
        <translation>Rodzina</translation>
    </message>
    <message>
        <source>The device family whose libraries are listed</source>
        <translation>Rodzina układów, której biblioteki są wymienione</translation>
    </message>
    <message>
        <source>Libraries with kept versions</source>
        <translation>Biblioteki z zachowanymi wersjami</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Biblioteka</translation>
    </message>
    <message>
        <source>The libraries of which the package keeps more than one version</source>
        <translation>Biblioteki, których pakiet przechowuje więcej niż jedną wersję</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Czas</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bajty</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Wersja</translation>
    </message>
    <message>
        <source>What</source>
        <translation>Co to jest</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Uwaga</translation>
    </message>
    <message>
        <source>Put back</source>
        <translation>Przywróć</translation>
    </message>
    <message>
        <source>Make the chosen version the saved mE lib, the one a restore brings back (the one saved now is kept)</source>
        <translation>Uczyń wybraną wersję zapisaną biblioteką mE, tą, którą przywraca przywracanie (obecnie zapisana zostaje zachowana)</translation>
    </message>
    <message>
        <source>Close this list (Escape)</source>
        <translation>Zamknij tę listę (Escape)</translation>
    </message>
    <message>
        <source>saved mE lib</source>
        <translation>zapisana biblioteka mE</translation>
    </message>
    <message>
        <source>Click to close Help window</source>
        <translation>Kliknij, aby zamknąć okno pomocy</translation>
    </message>
    <message>
        <source>&amp;Installation Path</source>
        <translation>Ś&amp;cieżka</translation>
    </message>
    <message>
        <source>&amp;Installation Path </source>
        <translation>Ś&amp;cieżka </translation>
    </message>
    <message>
        <source>&amp;Replacement Libs</source>
        <translation>&amp;Zastępcze</translation>
    </message>
    <message>
        <source>&amp;Replacement Libs  </source>
        <translation>&amp;Zastępcze  </translation>
    </message>
    <message>
        <source>Install or switch to replacement libs</source>
        <translation>Zainstaluj biblioteki zastępcze lub przełącz na nie</translation>
    </message>
    <message>
        <source>m&amp;E Libs </source>
        <translation>Biblioteki m&amp;E </translation>
    </message>
    <message>
        <source>Switch to mE libs</source>
        <translation>Przełącz na biblioteki mE</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Pomoc</translation>
    </message>
    <message>
        <source>Compiler:</source>
        <translation>Kompilator:</translation>
    </message>
    <message>
        <source>Compiler</source>
        <translation>Kompilator</translation>
    </message>
    <message>
        <source>Choose compiler and program will try to find its installation path</source>
        <translation>Wybierz kompilator, a program spróbuje znaleźć ścieżkę jego instalacji</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Tak</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nie</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Błąd</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informacja</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Potwierdzenie</translation>
    </message>
</context>
</TS>