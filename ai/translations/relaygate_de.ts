<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>vel::api_proxy::base_service</name>
    <message>
        <source>You are not authorized to use this service. Please contact %1.</source>
        <translation>Sie sind nicht berechtigt, diesen Dienst zu nutzen. Bitte wenden Sie sich an %1.</translation>
    </message>
    <message>
        <source>Some data is missing to process the request. Please contact %1 if you cannot resolve the issue yourself.</source>
        <translation>Zur Bearbeitung der Anfrage fehlen Daten. Bitte wenden Sie sich an %1, wenn Sie das Problem nicht selbst lösen können.</translation>
    </message>
    <message>
        <source>The application sent invalid data.</source>
        <translation>Die Anwendung hat ungültige Daten gesendet.</translation>
    </message>
    <message>
        <source>Your tokens are empty. Please purchase a new package or wait until your subscription renews.</source>
        <translation>Ihre Tokens sind aufgebraucht. Bitte kaufen Sie ein neues Paket oder warten Sie, bis sich Ihr Abonnement erneuert.</translation>
    </message>
    <message>
        <source>Service unavailable. Please try again later. If the problem persists, please contact %1.</source>
        <translation>Dienst nicht verfügbar. Bitte versuchen Sie es später erneut. Wenn das Problem bestehen bleibt, wenden Sie sich bitte an %1.</translation>
    </message>
    <message>
        <source>Service not available. Please contact %1.</source>
        <translation>Dienst nicht verfügbar. Bitte wenden Sie sich an %1.</translation>
    </message>
    <message>
        <source>The AI model did not return an image. This could be due to a content filter used by the service provider, which may have filtered the prompt or the resulting image. Unfortunately, Velmora has no control over this. We therefore recommend that you try a different prompt or a different AI provider.</source>
        <translation>Das KI-Modell hat kein Bild geliefert. Das kann an einem Inhaltsfilter des Dienstanbieters liegen, der den Prompt oder das erzeugte Bild gefiltert hat. Darauf hat Velmora leider keinen Einfluss. Wir empfehlen daher, einen anderen Prompt oder einen anderen KI-Anbieter zu versuchen.</translation>
    </message>
    <message>
        <source>The AI model does not understand the prompt. Please try a different prompt.</source>
        <translation>Das KI-Modell versteht den Prompt nicht. Bitte versuchen Sie einen anderen Prompt.</translation>
    </message>
    <message>
        <source>Service detected sensitive content. Unfortunately, Velmora has no control over this.</source>
        <translation>Der Dienst hat sensible Inhalte erkannt. Darauf hat Velmora leider keinen Einfluss.</translation>
    </message>
    <message>
        <source>The AI model is currently unavailable due to high demand. Unfortunately, Velmora has no control over this, please try again later.</source>
        <translation>Das KI-Modell ist wegen hoher Nachfrage derzeit nicht verfügbar. Darauf hat Velmora leider keinen Einfluss, bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The AI model failed to generate an image for an unknown reason. Unfortunately, Velmora has no control over this.</source>
        <translation>Das KI-Modell konnte aus unbekanntem Grund kein Bild erzeugen. Darauf hat Velmora leider keinen Einfluss.</translation>
    </message>
    <message>
        <source>No error</source>
        <translation>Kein Fehler</translation>
    </message>
    <message>
        <source>api_proxy not inizialized</source>
        <translation>api_proxy ist nicht initialisiert</translation>
    </message>
    <message>
        <source>Failed to Validate JSON schema. See application log for details.</source>
        <translation>Das JSON-Schema konnte nicht bestätigt werden. Einzelheiten stehen im Anwendungsprotokoll.</translation>
    </message>
    <message>
        <source>Type not implemented.</source>
        <translation>Typ nicht implementiert.</translation>
    </message>
    <message>
        <source>An aspect ratio of %1 is not supported by the select model.</source>
        <translation>Ein Seitenverhältnis von %1 wird vom gewählten Modell nicht unterstützt.</translation>
    </message>
    <message>
        <source>Image is too small, size is %1x%2 but must be at least %3x%4.</source>
        <translation>Das Bild ist zu klein: Es ist %1x%2 groß, muss aber mindestens %3x%4 groß sein.</translation>
    </message>
    <message>
        <source>Image is too big, size is %1x%2 but must be at most %3x%4.</source>
        <translation>Das Bild ist zu groß: Es ist %1x%2 groß, darf aber höchstens %3x%4 groß sein.</translation>
    </message>
    <message>
        <source>Image is too big, it has %1 megapixels but must have at most %2.</source>
        <translation>Das Bild ist zu groß: Es hat %1 Megapixel, darf aber höchstens %2 haben.</translation>
    </message>
    <message>
        <source>The selected model supports at most %1 reference images, you supplied %2.</source>
        <translation>Das gewählte Modell unterstützt höchstens %1 Referenzbilder, Sie haben %2 angegeben.</translation>
    </message>
    <message>
        <source>You must enter a prompt</source>
        <translation>Sie müssen einen Prompt eingeben</translation>
    </message>
    <message>
        <source>Model has wrong type for requested operation</source>
        <translation>Das Modell hat den falschen Typ für die gewünschte Operation</translation>
    </message>
    <message>
        <source>Image couldn&apos;t be encoded</source>
        <translation>Das Bild konnte nicht codiert werden</translation>
    </message>
    <message>
        <source>Image couldn&apos;t be decoded</source>
        <translation>Das Bild konnte nicht decodiert werden</translation>
    </message>
    <message>
        <source>Error reading/writing image file</source>
        <translation>Fehler beim Lesen/Schreiben der Bilddatei</translation>
    </message>
    <message>
        <source>Request timeout</source>
        <translation>Zeitüberschreitung der Anfrage</translation>
    </message>
    <message>
        <source>Network error</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>&lt;TODO: Undescribed error code %1&gt;</source>
        <translation>&lt;TODO: Nicht beschriebener Fehlercode %1&gt;</translation>
    </message>
    <message>
        <source>An internal error happened: %1</source>
        <translation>Ein interner Fehler ist aufgetreten: %1</translation>
    </message>
</context>
<context>
    <name>vel::api_proxy::api_proxy</name>
    <message>
        <source>Main Image</source>
        <translation>Hauptbild</translation>
    </message>
    <message>
        <source>Reference Image %1</source>
        <translation>Referenzbild %1</translation>
    </message>
    <message>
        <source>Output Image</source>
        <translation>Ergebnisbild</translation>
    </message>
</context>
</TS>
