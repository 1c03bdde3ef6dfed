<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>vel::nexo::client</name>
    <message>
        <source>Asset URL is empty.</source>
        <translation>Die Asset-URL ist leer.</translation>
    </message>
    <message>
        <source>Asset URL needs the provider connection token. Call login_provider first.</source>
        <translation>Die Asset-URL benötigt das Provider-Verbindungstoken. Rufe zuerst login_provider auf.</translation>
    </message>
    <message>
        <source>Asset has no URL to download.</source>
        <translation>Das Asset hat keine URL zum Herunterladen.</translation>
    </message>
    <message>
        <source>Asset id is not usable as a path.</source>
        <translation>Die Asset-ID ist als Pfad nicht verwendbar.</translation>
    </message>
    <message>
        <source>Nexo session refresh returned no access_token.</source>
        <translation>Die Aktualisierung der Nexo-Sitzung hat kein access_token zurückgegeben.</translation>
    </message>
    <message>
        <source>Download redirect could not be followed (HTTP %1).</source>
        <translation>Der Download-Umleitung konnte nicht gefolgt werden (HTTP %1).</translation>
    </message>
    <message>
        <source>Download timed out.</source>
        <translation>Zeitüberschreitung beim Download.</translation>
    </message>
    <message>
        <source>Downloaded data could not be decoded as an image.</source>
        <translation>Die heruntergeladenen Daten konnten nicht als Bild dekodiert werden.</translation>
    </message>
    <message>
        <source>Folder id is not usable as a path.</source>
        <translation>Die Ordner-ID ist als Pfad nicht verwendbar.</translation>
    </message>
    <message>
        <source>No Nexo refresh token. Run the token exchange again.</source>
        <translation>Kein Nexo-Refresh-Token. Führe den Token-Austausch erneut aus.</translation>
    </message>
    <message>
        <source>No Nexo session. Call init_nexo_session first.</source>
        <translation>Keine Nexo-Sitzung. Rufe zuerst init_nexo_session auf.</translation>
    </message>
    <message>
        <source>No provider refresh token. Call login_provider again.</source>
        <translation>Kein Provider-Refresh-Token. Rufe login_provider erneut auf.</translation>
    </message>
    <message>
        <source>Previous handle has no more listing pages.</source>
        <translation>Das vorherige Handle hat keine weiteren Listing-Seiten.</translation>
    </message>
    <message>
        <source>Previous listing handle is gone.</source>
        <translation>Das vorherige Listing-Handle ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>Provider login did not complete.</source>
        <translation>Die Provider-Anmeldung wurde nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>Provider login returned no state to poll.</source>
        <translation>Die Provider-Anmeldung hat keinen Status zum Abfragen zurückgegeben.</translation>
    </message>
    <message>
        <source>Provider login timed out.</source>
        <translation>Zeitüberschreitung bei der Provider-Anmeldung.</translation>
    </message>
    <message>
        <source>Provider login was refused (HTTP %1).</source>
        <translation>Die Provider-Anmeldung wurde abgelehnt (HTTP %1).</translation>
    </message>
    <message>
        <source>Provider session refresh returned no access_token.</source>
        <translation>Die Aktualisierung der Provider-Sitzung hat kein access_token zurückgegeben.</translation>
    </message>
    <message>
        <source>Reference image could not be encoded.</source>
        <translation>Das Referenzbild konnte nicht kodiert werden.</translation>
    </message>
    <message>
        <source>Request failed (HTTP %1).</source>
        <translation>Anfrage fehlgeschlagen (HTTP %1).</translation>
    </message>
    <message>
        <source>Request was redirected (HTTP %1).</source>
        <translation>Die Anfrage wurde umgeleitet (HTTP %1).</translation>
    </message>
</context>
</TS>
