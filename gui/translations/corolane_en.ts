<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
  <context>
    <name>BatchCorrection</name>
    <message>
      <source>Largeur %1 mm, longueur %2 mm, sans onglet %3 mm</source>
      <translation>Width %1 mm, length %2 mm, without claw %3 mm</translation>
    </message>
    <message>
      <source>, corrigé</source>
      <translation>, corrected</translation>
    </message>
  </context>
  <context>
    <name>BatchPipeline</name>
    <message>
      <source>arrêt brutal</source>
      <translation>crashed</translation>
    </message>
    <message>
      <source>statut %1</source>
      <translation>status %1</translation>
    </message>
    <message>
      <source>La découpe du scan %1 a échoué (%2) : pétales non écrits : %3</source>
      <translation>The cutting of scan %1 failed (%2): petals not written: %3</translation>
    </message>
    <message>
      <source>La découpe du scan %1 a échoué (%2)%3</source>
      <translation>The cutting of scan %1 failed (%2)%3</translation>
    </message>
    <message>
      <source>Interrompu</source>
      <translation>Interrupted</translation>
    </message>
    <message>
      <source>Impossible de créer le dossier des résultats à côté de %1 : %2</source>
      <translation>Cannot create the results folder beside %1: %2</translation>
    </message>
    <message>
      <source>Scan introuvable : %1</source>
      <translation>Scan not found: %1</translation>
    </message>
    <message>
      <source>Le scan %1 est dans le dossier de ses résultats %2, qui est remplacé : placez-le ailleurs</source>
      <translation>Scan %1 is in the folder of its results %2, which is replaced: put it somewhere else</translation>
    </message>
    <message>
      <source>Impossible de créer un dossier de travail dans %1 : %2</source>
      <translation>Cannot create a working folder in %1: %2</translation>
    </message>
    <message>
      <source>Impossible de copier le scan %1 vers %2</source>
      <translation>Cannot copy the scan %1 to %2</translation>
    </message>
    <message>
      <source>Découpe de %1</source>
      <translation>Cutting %1</translation>
    </message>
    <message>
      <source>Impossible de lancer l'outil de découpe %1</source>
      <translation>Cannot start the cutting tool %1</translation>
    </message>
    <message>
      <source>Aucun pétale n'a été trouvé dans le scan %1 : rien de plus clair que le fond n'y a la taille d'un pétale</source>
      <translation>No petal was found in the scan %1: nothing brighter than the background has the size of a petal</translation>
    </message>
    <message>
      <source>Aucun pétale n'a été découpé dans le scan %1 (image illisible, ou aucun pétale assez grand sur fond sombre)</source>
      <translation>No petal was cut from the scan %1 (unreadable image, or no petal large enough on a dark background)</translation>
    </message>
    <message>
      <source>Impossible d'écrire la provenance des résultats dans %1 : %2</source>
      <translation>Cannot write the results' provenance in %1: %2</translation>
    </message>
    <message>
      <source>Impossible d'écrire l'archive « %1 » : %2</source>
      <translation>Cannot write the archive “%1”: %2</translation>
    </message>
    <message>
      <source>Impossible de mettre les résultats en place dans %1 : %2</source>
      <translation>Cannot put the results in place in %1: %2</translation>
    </message>
    <message>
      <source>Aucun pétale du scan %1 n'a pu être mesuré</source>
      <translation>No petal of scan %1 could be measured</translation>
    </message>
  </context>
  <context>
    <name>BatchPlots</name>
    <message>
      <source>Largeur</source>
      <translation>Width</translation>
    </message>
    <message>
      <source>Largeur (mm)</source>
      <translation>Width (mm)</translation>
    </message>
    <message>
      <source>Longueur</source>
      <translation>Length</translation>
    </message>
    <message>
      <source>Longueur (mm)</source>
      <translation>Length (mm)</translation>
    </message>
    <message>
      <source>Longueur sans onglet</source>
      <translation>Length without claw</translation>
    </message>
    <message>
      <source>Longueur sans onglet (mm)</source>
      <translation>Length without claw (mm)</translation>
    </message>
    <message>
      <source>Longueur de l'onglet</source>
      <translation>Claw length</translation>
    </message>
    <message>
      <source>Longueur de l'onglet (mm)</source>
      <translation>Claw length (mm)</translation>
    </message>
    <message>
      <source>Forme ovale, obovale, elliptique</source>
      <translation>Shape ovate, obovate, elliptic</translation>
    </message>
    <message>
      <source>Forme large, étroit, orbiculaire</source>
      <translation>Shape wide, narrow, orbicular</translation>
    </message>
    <message>
      <source>Forme oblong</source>
      <translation>Shape oblong</translation>
    </message>
    <message>
      <source>Aucune valeur</source>
      <translation>No value</translation>
    </message>
    <message>
      <source>Une seule valeur</source>
      <translation>A single value</translation>
    </message>
    <message>
      <source>Longueur en fonction de la largeur</source>
      <translation>Length against width</translation>
    </message>
    <message>
      <source>Contour : %1</source>
      <translation>Outline: %1</translation>
    </message>
    <message>
      <source>sans classe</source>
      <translation>no class</translation>
    </message>
    <message>
      <source>Pas assez de pétales avec une largeur et une longueur</source>
      <translation>Not enough petals with a width and a length</translation>
    </message>
    <message>
      <source>Classes de forme</source>
      <translation>Shape classes</translation>
    </message>
    <message>
      <source>Classe</source>
      <translation>Class</translation>
    </message>
    <message>
      <source>Nombre de pétales</source>
      <translation>Number of petals</translation>
    </message>
    <message>
      <source>Pas assez de pétales mesurés pour tracer les graphiques : %1 pétale%2 avec des valeurs, il en faut au moins 2.</source>
      <translation>Not enough petals measured to draw the plots: %1 petal%2 with values, at least 2 are needed.</translation>
    </message>
    <message>
      <source>Mesures des pétales : %1 pétale%2 avec des valeurs sur %3</source>
      <translation>Petal measurements: %1 petal%2 with values out of %3</translation>
    </message>
    <message>
      <source>Impossible de tracer les graphiques « %1 » : pas d'application graphique</source>
      <translation>Cannot draw the plots “%1”: no graphical application</translation>
    </message>
    <message>
      <source>Impossible d'écrire les graphiques « %1 » : %2</source>
      <translation>Cannot write the plots “%1”: %2</translation>
    </message>
  </context>
  <context>
    <name>BatchProgress</name>
    <message>
      <source>Mesure de tous les pétales</source>
      <translation>Measuring all the petals</translation>
    </message>
    <message>
      <source>Pétale 0 / %1</source>
      <translation>Petal 0 / %1</translation>
    </message>
    <message>
      <source>Arrêter</source>
      <translation>Stop</translation>
    </message>
  </context>
  <context>
    <name>BatchRun</name>
    <message>
      <source>Aucune valeur n'a pu être lue pour ce pétale :</source>
      <translation>No value could be read for this petal:</translation>
    </message>
    <message>
      <source>Aucune valeur n'a pu être lue pour ces %1 pétales :</source>
      <translation>No value could be read for these %1 petals:</translation>
    </message>
    <message>
      <source>
Pétale %1 : %2</source>
      <translation>
Petal %1: %2</translation>
    </message>
    <message>
      <source>Impossible d'écrire le fichier des résultats complets « %1 » : %2</source>
      <translation>Cannot write the complete results file “%1”: %2</translation>
    </message>
    <message>
      <source>%1 / %2 pétales mesurés</source>
      <translation>%1 / %2 petals measured</translation>
    </message>
    <message>
      <source>%1 PETALE%2</source>
      <translation>%1 PETALE%2</translation>
    </message>
    <message>
      <source>Pétale %1 / %2 : %3 (</source>
      <translation>Petal %1 / %2: %3 (</translation>
    </message>
    <message>
      <source>scans %1 / %2, </source>
      <translation>scans %1 / %2, </translation>
    </message>
    <message>
      <source>%1 écoulées</source>
      <translation>%1 elapsed</translation>
    </message>
    <message>
      <source>, reste environ %1</source>
      <translation>, about %1 left</translation>
    </message>
    <message>
      <source>Pétale %1 / %2</source>
      <translation>Petal %1 / %2</translation>
    </message>
    <message>
      <source>Impossible de créer un dossier de travail dans %1 : %2</source>
      <translation>Cannot create a working folder in %1: %2</translation>
    </message>
  </context>
  <context>
    <name>ChildProcess</name>
    <message>
      <source>%1 s'est arrêté brutalement.</source>
      <translation>%1 crashed.</translation>
    </message>
    <message>
      <source>%1 s'est terminé avec le code %2.</source>
      <translation>%1 ended with code %2.</translation>
    </message>
    <message>
      <source>Impossible de lancer le programme « %1 ».</source>
      <translation>Cannot start the program “%1”.</translation>
    </message>
  </context>
  <context>
    <name>ConsoleRunner</name>
    <message>
      <source>Fermer</source>
      <translation>Close</translation>
    </message>
  </context>
  <context>
    <name>ContactSheet</name>
    <message>
      <source>image absente</source>
      <translation>image missing</translation>
    </message>
    <message>
      <source>Largeur</source>
      <translation>Width</translation>
    </message>
    <message>
      <source>Longueur</source>
      <translation>Length</translation>
    </message>
    <message>
      <source>Longueur sans onglet</source>
      <translation>Length without claw</translation>
    </message>
    <message>
      <source>Onglet</source>
      <translation>Claw</translation>
    </message>
    <message>
      <source>(l'outil de mesure n'a rien dit)</source>
      <translation>(the measuring tool said nothing)</translation>
    </message>
    <message>
      <source>Impossible d'écrire la planche « %1 » : %2</source>
      <translation>Cannot write the contact sheet “%1”: %2</translation>
    </message>
    <message>
      <source>sans valeurs</source>
      <translation>no values</translation>
    </message>
    <message>
      <source>corrigé</source>
      <translation>corrected</translation>
    </message>
  </context>
  <context>
    <name>Corolane</name>
    <message>
      <source>Impossible de copier « %1 » vers « %2 ».</source>
      <translation>Cannot copy “%1” to “%2”.</translation>
    </message>
    <message>
      <source>Aucun pétale découpé</source>
      <translation>No petal cut</translation>
    </message>
    <message>
      <source>1 pétale découpé</source>
      <translation>1 petal cut</translation>
    </message>
    <message>
      <source>%1 pétales découpés</source>
      <translation>%1 petals cut</translation>
    </message>
    <message>
      <source>La découpe a échoué (statut %1)</source>
      <translation>The cutting failed (status %1)</translation>
    </message>
    <message>
      <source>Erreur ! Veuillez choisir un pétale !</source>
      <translation>Error! Please choose a petal!</translation>
    </message>
    <message>
      <source>Image JPEG (*.jpg *.jpeg)</source>
      <translation>JPEG image (*.jpg *.jpeg)</translation>
    </message>
    <message>
      <source>Fichier CSV (*.csv)</source>
      <translation>CSV file (*.csv)</translation>
    </message>
  </context>
  <context>
    <name>PetalChooser</name>
    <message>
      <source>Corriger un pétale</source>
      <translation>Correct a petal</translation>
    </message>
    <message>
      <source>Corriger</source>
      <translation>Correct</translation>
    </message>
    <message>
      <source>Fermer</source>
      <translation>Close</translation>
    </message>
  </context>
  <context>
    <name>PetalCorrection</name>
    <message>
      <source>impossible de copier %1</source>
      <translation>cannot copy %1</translation>
    </message>
    <message>
      <source>Pétale corrigé : </source>
      <translation>Corrected petal: </translation>
    </message>
    <message>
      <source>Pétales corrigés : </source>
      <translation>Corrected petals: </translation>
    </message>
    <message>
      <source>Le lot %1 n'a pas de pétale PETALE%2</source>
      <translation>Batch %1 has no petal PETALE%2</translation>
    </message>
    <message>
      <source>La nouvelle mesure du pétale PETALE%1 n'a donné aucune valeur</source>
      <translation>The new measurement of petal PETALE%1 gave no value</translation>
    </message>
    <message>
      <source>Impossible de préparer la correction à côté de %1 : %2</source>
      <translation>Cannot prepare the correction beside %1: %2</translation>
    </message>
    <message>
      <source>Impossible d'écrire %1 : %2</source>
      <translation>Cannot write %1: %2</translation>
    </message>
    <message>
      <source>Impossible d'écrire provenance.json dans %1 : %2</source>
      <translation>Cannot write provenance.json in %1: %2</translation>
    </message>
    <message>
      <source>Impossible d'écrire l'archive « %1 » : %2</source>
      <translation>Cannot write the archive “%1”: %2</translation>
    </message>
    <message>
      <source>Impossible de mettre la correction en place dans %1 : %2</source>
      <translation>Cannot put the correction in place in %1: %2</translation>
    </message>
    <message>
      <source>Le pétale PETALE%1 n'a pas d'image à mesurer : %2</source>
      <translation>Petal PETALE%1 has no image to measure: %2</translation>
    </message>
    <message>
      <source>Impossible de créer un dossier de travail dans %1 : %2</source>
      <translation>Cannot create a working folder in %1: %2</translation>
    </message>
    <message>
      <source>Impossible de copier %1</source>
      <translation>Cannot copy %1</translation>
    </message>
    <message>
      <source>Pétale %1</source>
      <translation>Petal %1</translation>
    </message>
    <message>
      <source>Impossible de lancer l'outil de mesure %1</source>
      <translation>Cannot start the measuring tool %1</translation>
    </message>
    <message>
      <source>La nouvelle mesure du pétale PETALE%1 a échoué</source>
      <translation>The new measurement of petal PETALE%1 failed</translation>
    </message>
  </context>
  <context>
    <name>PetalMap</name>
    <message>
      <source>Impossible de tracer la carte des pétales « %1 » : le scan « %2 » est illisible</source>
      <translation>Cannot draw the petal map “%1”: the scan “%2” is unreadable</translation>
    </message>
    <message>
      <source>Impossible d'écrire la carte des pétales « %1 »</source>
      <translation>Cannot write the petal map “%1”</translation>
    </message>
  </context>
  <context>
    <name>PlotsWindow</name>
    <message>
      <source>Impossible d'afficher les graphiques « %1 » : le fichier est absent ou illisible.</source>
      <translation>Cannot show the plots “%1”: the file is missing or unreadable.</translation>
    </message>
  </context>
  <context>
    <name>PngWriter</name>
    <message>
      <source>image vide</source>
      <translation>empty image</translation>
    </message>
  </context>
  <context>
    <name>ResultsTable</name>
    <message>
      <source>Le tableau %1 est l'un des scans à mesurer : donnez-lui un autre nom</source>
      <translation>The table %1 is one of the scans to measure: give it another name</translation>
    </message>
    <message>
      <source>Le tableau %1 n'est pas un fichier</source>
      <translation>The table %1 is not a file</translation>
    </message>
    <message>
      <source>Le tableau %1 ne peut pas être lu : %2</source>
      <translation>The table %1 cannot be read: %2</translation>
    </message>
  </context>
  <context>
    <name>ResultsZip</name>
    <message>
      <source>fichier protégé</source>
      <translation>protected file</translation>
    </message>
    <message>
      <source>dossier introuvable</source>
      <translation>folder not found</translation>
    </message>
  </context>
  <context>
    <name>Resume</name>
    <message>
      <source>Pas assez de valeurs pour calculer !</source>
      <translation>Not enough values to compute!</translation>
    </message>
    <message>
      <source>Non applicable !</source>
      <translation>Not applicable!</translation>
    </message>
    <message>
      <source>Maximum : </source>
      <translation>Maximum: </translation>
    </message>
    <message>
      <source>Minimum : </source>
      <translation>Minimum: </translation>
    </message>
    <message>
      <source>Moyenne : </source>
      <translation>Mean: </translation>
    </message>
    <message>
      <source>Ecart max à la moyenne : </source>
      <translation>Largest deviation from the mean: </translation>
    </message>
    <message>
      <source>Ecart-type : </source>
      <translation>Standard deviation: </translation>
    </message>
  </context>
  <context>
    <name>ScanPicture</name>
    <message>
      <source>Impossible d'afficher l'image « %1 » : %2</source>
      <translation>Cannot show the image “%1”: %2</translation>
    </message>
    <message>
      <source>le fichier est absent.</source>
      <translation>the file is missing.</translation>
    </message>
    <message>
      <source>le fichier n'est pas une image JPEG lisible.</source>
      <translation>the file is not a readable JPEG image.</translation>
    </message>
    <message>
      <source>l'image fait %1 × %2 pixels, plus que les %3 millions de pixels que l'outil de découpe accepte.</source>
      <translation>the image is %1 × %2 pixels, more than the %3 million pixels the cutting tool accepts.</translation>
    </message>
    <message>
      <source>son contenu ne peut pas être décodé (fichier tronqué ou endommagé, ou mémoire insuffisante).</source>
      <translation>its content cannot be decoded (truncated or damaged file, or not enough memory).</translation>
    </message>
  </context>
  <context>
    <name>TForm1</name>
    <message>
      <source>Ouvrir un scan de pétales</source>
      <translation>Open a scan of petals</translation>
    </message>
    <message>
      <source>Lancer la découpe des pétales</source>
      <translation>Start cutting the petals</translation>
    </message>
    <message>
      <source>Lancer le programme sur tous les pétales</source>
      <translation>Run the program on all the petals</translation>
    </message>
    <message>
      <source>Choisir un pétale</source>
      <translation>Choose a petal</translation>
    </message>
    <message>
      <source>Lancer programme</source>
      <translation>Run program</translation>
    </message>
    <message>
      <source>Télécharger l'image des mesures</source>
      <translation>Download the measurements image</translation>
    </message>
    <message>
      <source>Télécharger les mesures au format CSV</source>
      <translation>Download the measurements as CSV</translation>
    </message>
    <message>
      <source>Télécharger l'image de l'onglet</source>
      <translation>Download the claw image</translation>
    </message>
    <message>
      <source>Mesures</source>
      <translation>Measurements</translation>
    </message>
    <message>
      <source>Corriger</source>
      <translation>Correct</translation>
    </message>
    <message>
      <source>Mesurer à nouveau</source>
      <translation>Measure again</translation>
    </message>
    <message>
      <source>Annuler</source>
      <translation>Undo</translation>
    </message>
    <message>
      <source>Pétale précédent</source>
      <translation>Previous petal</translation>
    </message>
    <message>
      <source>Pétale suivant</source>
      <translation>Next petal</translation>
    </message>
    <message>
      <source>Retour aux résultats</source>
      <translation>Back to the results</translation>
    </message>
    <message>
      <source>Résolution (ppp)</source>
      <translation>Resolution (dpi)</translation>
    </message>
    <message>
      <source>lue dans le fichier</source>
      <translation>read from the file</translation>
    </message>
    <message>
      <source>Résolution des scans pour la découpe et les mesures en mm. Par défaut celle que donne le fichier, sinon 1200 ppp avec un avertissement.</source>
      <translation>The scans' resolution for the cut and the measures in mm. By default the one the file states, else 1200 dpi with a warning.</translation>
    </message>
    <message>
      <source>Annule le dernier déplacement (Ctrl+Z) ; Ctrl+Maj+Z le rétablit. Les flèches déplacent la poignée choisie d'un pixel, de dix avec Maj.</source>
      <translation>Undoes the last move (Ctrl+Z); Ctrl+Shift+Z redoes it. The arrow keys move the chosen handle by one pixel, by ten with Shift.</translation>
    </message>
    <message>
      <source>Cliquez sur un pétale de la carte pour le choisir.</source>
      <translation>Click a petal on the map to choose it.</translation>
    </message>
    <message>
      <source>La nouvelle mesure du pétale PETALE%1 n'a pas été enregistrée :
%2

Déplacez les points et mesurez à nouveau, ou revenez au lot par « Retour aux résultats » (le pétale reste tel qu'il était).</source>
      <translation>The new measurement of petal PETALE%1 was not saved:
%2

Move the points and measure again, or go back to the batch with “Back to the results” (the petal stays as it was).</translation>
    </message>
    <message>
      <source>Correction du pétale PETALE%1 du lot</source>
      <translation>Correcting petal PETALE%1 of the batch</translation>
    </message>
    <message>
      <source>, corrigé le %1</source>
      <translation>, corrected on %1</translation>
    </message>
    <message>
      <source>d/MM/yyyy à HH:mm</source>
      <translation>d/MM/yyyy 'at' HH:mm</translation>
    </message>
    <message>
      <source>Le pétale PETALE%1 ne peut pas être corrigé :
%2</source>
      <translation>Petal PETALE%1 cannot be corrected:
%2</translation>
    </message>
  </context>
  <context>
    <name>TForm2</name>
    <message>
      <source>Résultats</source>
      <translation>Results</translation>
    </message>
    <message>
      <source>Terminé !</source>
      <translation>Done!</translation>
    </message>
    <message>
      <source>Résultats : </source>
      <translation>Results: </translation>
    </message>
    <message>
      <source>Télécharger les résultats complets au format ZIP</source>
      <translation>Download the complete results as ZIP</translation>
    </message>
    <message>
      <source>Tout copier</source>
      <translation>Copy all</translation>
    </message>
    <message>
      <source>OK</source>
      <translation>OK</translation>
    </message>
    <message>
      <source>Corriger un pétale</source>
      <translation>Correct a petal</translation>
    </message>
    <message>
      <source>… et %1 de plus (voir avertissements.txt)</source>
      <translation>… and %1 more (see avertissements.txt)</translation>
    </message>
    <message>
      <source>Impossible d'écrire l'archive « %1 » : %2</source>
      <translation>Cannot write the archive “%1”: %2</translation>
    </message>
    <message>
      <source>Fichier ZIP (*.zip)</source>
      <translation>ZIP file (*.zip)</translation>
    </message>
    <message>
      <source>Voir les graphiques</source>
      <translation>Show the plots</translation>
    </message>
  </context>
  <context>
    <name>corolane-batch</name>
    <message>
      <source>L'option -o attend un dossier : %1 est un fichier</source>
      <translation>Option -o expects a folder: %1 is a file</translation>
    </message>
    <message>
      <source>Erreur : impossible de créer le dossier %1
</source>
      <translation>Error: cannot create the folder %1
</translation>
    </message>
    <message>
      <source>Déjà terminé, repris tel quel : %1
</source>
      <translation>Already finished, kept as it is: %1
</translation>
    </message>
    <message>
      <source>(l'outil de mesure n'a donné aucune cause)</source>
      <translation>(the measurement tool gave no cause)</translation>
    </message>
    <message>
      <source>Scan %1 / %2 : %3
</source>
      <translation>Scan %1 / %2: %3
</translation>
    </message>
    <message>
      <source>Scan : %1
</source>
      <translation>Scan: %1
</translation>
    </message>
    <message>
      <source>Erreur : %1
</source>
      <translation>Error: %1
</translation>
    </message>
    <message>
      <source>Résultats : %1
</source>
      <translation>Results: %1
</translation>
    </message>
    <message>
      <source>Erreur : impossible d'écrire le tableau %1 (l'ancien, s'il y en avait un, est resté tel quel) : %2
</source>
      <translation>Error: cannot write the table %1 (the old one, if there was one, was left as it was): %2
</translation>
    </message>
    <message>
      <source>Interrompu : les résultats précédents sont restés tels quels</source>
      <translation>Interrupted: the previous results were left as they were</translation>
    </message>
    <message>
      <source>Interrompu : remplacés par les nouveaux résultats : %1 ; les résultats précédents des autres scans sont restés tels quels</source>
      <translation>Interrupted: replaced by the new results: %1; the previous results of the other scans were left as they were</translation>
    </message>
    <message>
      <source> ; le tableau %1 est écrit pour les scans terminés</source>
      <translation>; the table %1 is written for the finished scans</translation>
    </message>
    <message>
      <source>Total : %1 / %2 pétales mesurés
</source>
      <translation>Total: %1 / %2 petals measured
</translation>
    </message>
    <message>
      <source>1 scan déjà terminé, repris tel quel
</source>
      <translation>1 scan already finished, kept as it is
</translation>
    </message>
    <message>
      <source>%1 scans déjà terminés, repris tels quels
</source>
      <translation>%1 scans already finished, kept as they are
</translation>
    </message>
    <message>
      <source>L'option %1 attend un nombre</source>
      <translation>Option %1 expects a number</translation>
    </message>
    <message>
      <source>Nombre de pétales à la fois invalide : %1</source>
      <translation>Invalid number of petals at once: %1</translation>
    </message>
    <message>
      <source>L'option --memory attend une taille</source>
      <translation>The option --memory expects a size</translation>
    </message>
    <message>
      <source>Taille de mémoire invalide : %1</source>
      <translation>Invalid memory size: %1</translation>
    </message>
    <message>
      <source>L'option -o attend un dossier</source>
      <translation>Option -o expects a folder</translation>
    </message>
    <message>
      <source>L'option --table attend un fichier</source>
      <translation>Option --table expects a file</translation>
    </message>
    <message>
      <source>L'option --dpi attend un nombre de points par pouce</source>
      <translation>The option --dpi expects a number of dots per inch</translation>
    </message>
    <message>
      <source>L'option --dpi est donnée deux fois</source>
      <translation>The option --dpi is given twice</translation>
    </message>
    <message>
      <source>Résolution invalide : %1 (un nombre entier de %2 à %3 ppp)</source>
      <translation>Invalid resolution: %1 (a whole number from %2 to %3 dpi)</translation>
    </message>
    <message>
      <source>L'option --table-fr attend un fichier</source>
      <translation>The option --table-fr expects a file</translation>
    </message>
    <message>
      <source>L'option --lang attend en ou fr</source>
      <translation>Option --lang expects en or fr</translation>
    </message>
    <message>
      <source>Option inconnue : %1</source>
      <translation>Unknown option: %1</translation>
    </message>
    <message>
      <source>Aucun scan donné</source>
      <translation>No scan given</translation>
    </message>
    <message>
      <source>Usage : corolane-batch [-j N] [-o DOSSIER] [--table FICHIER.csv] [--table-fr FICHIER.csv] [--dpi N]
                      [--memory T] [--no-zip] [--resume] [--lang en|fr] [--verbose] SCAN.jpg [SCAN2.jpg ...]
        corolane-batch --correct DOSSIER_RESULTATS N --apex X,Y --base X,Y [--claw-cut X1,Y1,X2,Y2]

Mesure tous les pétales de chaque scan sans fenêtre : Sectorin découpe le scan, petales mesure
chaque pétale, chacun dans un dossier de travail temporaire qui lui est propre. Pour chaque
scan, le dossier RESULTATS_&lt;nom du scan&gt; reçoit RESULTATS (un dossier PETALE&lt;n&gt; par pétale,
resultats_complets.csv, avertissements.txt, provenance.json, la planche de tous les pétales
planche.jpg et les graphiques des mesures graphiques.png) et resultats.zip ; il remplace
l'ancien d'un seul coup, une fois complet. Le résumé des statistiques est écrit sur la sortie standard, une ligne de
progression par pétale sur la sortie d'erreur.

  -j N            mesure N pétales à la fois (par défaut : le budget de fils, voir COROLANE_THREADS)
  -o DOSSIER      écrit les dossiers RESULTATS_&lt;nom&gt; dans DOSSIER (par défaut : le dossier courant)
  --table F.csv   écrit aussi un tableau de tous les pétales de tous les scans (UTF-8, virgules,
                  point décimal, une ligne par pétale) pour R, pandas ou un tableur ; colonnes
                  finales : dossier, dpi, avertissements (séparés par " | "), corrige (0 ou 1) ;
                  un F.csv existant n'est remplacé que vide ou écrit par corolane-batch,
                  jamais quand c'est un scan de la commande
  --table-fr F.csv  le même tableau pour un tableur en français (UTF-8, « ; », virgule décimale)
  --dpi N         résolution des scans en points par pouce (50 à 9600), pour des fichiers qui
                  n'en donnent pas ou en donnent une fausse (par défaut : celle du fichier,
                  sinon 1200 ppp avec un avertissement)
  --memory T      mémoire que les mesures en cours peuvent prendre ensemble, en octets ou avec
                  K, M, G (par défaut : la mémoire disponible, ou la limite du cgroup si plus basse) ;
                  un pétale compte 240 octets par pixel, un pétale trop grand est mesuré seul
  --no-zip        n'écrit pas resultats.zip (une copie du dossier RESULTATS), pour les gros lots
  --resume        ne refait pas un scan dont le dossier RESULTATS_&lt;nom&gt; est complet et dont
                  provenance.json donne le même scan (sha256), la même version, les mêmes
                  programmes extérieurs et les mêmes --dpi et --no-zip : il est gardé tel quel
                  et ses lignes vont dans le tableau ; les autres scans sont mesurés
  --verbose       affiche aussi la sortie des outils sur la sortie d'erreur
  --lang en|fr    la langue des messages (par défaut : anglais sous une locale anglaise, sinon français)

Avec --correct, le pétale PETALE&lt;N&gt; d'un lot terminé est mesuré à nouveau à partir des points
donnés (en pixels de son image) : seul son dossier change parmi ceux des pétales ;
resultats_complets.csv, la planche, les graphiques et resultats.zip sont réécrits, le dossier
remplacé d'un seul coup. PETALE&lt;N&gt;/correction.json garde les points et la date. Statut : 0,
1 si le pétale n'a pas pu être mesuré (rien n'a changé), 2 pour une erreur d'usage.

COROLANE_THREADS=N est le budget de fils de tout le lot (par défaut : les cœurs que ce processus
peut employer, selon son masque d'affinité et le quota CPU de son cgroup, comme nproc) : les
découpes, les mesures et les fins de scan se le partagent. Un scan seul est découpé sur les N
fils, plusieurs scans à la fois sur leur part ; chaque mesure en a N / (pétales à la fois), au
moins un.
SOURCE_DATE_EPOCH=S donne à provenance.json la date de S secondes après 1970 (UTC) au lieu de
celle du lot : deux lots des mêmes scans écrivent alors les mêmes octets.

Ctrl-C arrête les mesures en cours et laisse tels quels les anciens résultats des scans non
terminés ; le tableau est écrit pour les scans terminés.
Statut : 0 si chaque pétale de chaque scan a été mesuré, 1 sinon (un scan sans aucun pétale
compris), 2 pour une erreur d'usage (option, -o qui n'est pas un dossier, tableau refusé),
3 quand un fichier ou un dossier de résultats n'a pas pu être écrit (disque plein, dossier
protégé), 128 + n après le signal n.
</source>
      <translation>Usage: corolane-batch [-j N] [-o FOLDER] [--table FILE.csv] [--table-fr FILE.csv] [--dpi N]
                     [--memory T] [--no-zip] [--resume] [--lang en|fr] [--verbose] SCAN.jpg [SCAN2.jpg ...]
       corolane-batch --correct RESULTS_FOLDER N --apex X,Y --base X,Y [--claw-cut X1,Y1,X2,Y2]

Measures every petal of each scan without a window: Sectorin cuts the scan, petales measures
each petal, each in a temporary working folder of its own. For each scan, the folder
RESULTATS_&lt;scan name&gt; receives RESULTATS (one folder PETALE&lt;n&gt; per petal,
resultats_complets.csv, avertissements.txt, provenance.json, the contact sheet of all the petals
planche.jpg and the plots of the measurements graphiques.png) and resultats.zip; it replaces
the old one at once, when complete. The summary of the statistics is written on standard output, one
progress line per petal on standard error.

  -j N            measures N petals at once (default: the thread budget, see COROLANE_THREADS)
  -o FOLDER       writes the RESULTATS_&lt;name&gt; folders into FOLDER (default: the current folder)
  --table F.csv   also writes a table of every petal of every scan (UTF-8, commas,
                  decimal point, one line per petal) for R, pandas or a spreadsheet; last
                  columns: dossier, dpi, avertissements (joined by " | "), corrige (0 or 1);
                  an existing F.csv is replaced only when empty or written by corolane-batch,
                  never when it is a scan of the command
  --table-fr F.csv  the same table for a French-language spreadsheet (UTF-8, ";", decimal comma)
  --dpi N         the scans' resolution in dots per inch (50 to 9600), for files that state
                  none or a wrong one (default: the file's, else 1200 dpi with a warning)
  --memory T      the memory the running measurements may take together, in bytes or with
                  K, M, G (default: the memory available, or the cgroup's limit when lower);
                  a petal counts 240 bytes per pixel, a petal too large is measured alone
  --no-zip        does not write resultats.zip (a copy of the RESULTATS folder), for large runs
  --resume        does not redo a scan whose RESULTATS_&lt;name&gt; folder is complete and whose
                  provenance.json gives the same scan (sha256), the same version, the same
                  outside programs and the same --dpi and --no-zip: it is kept as it is
                  and its rows go into the table; the other scans are measured
  --verbose       also shows the tools' output on standard error
  --lang en|fr    the language of the messages (default: English under an English locale, else French)

With --correct, petal PETALE&lt;N&gt; of a finished batch is measured again from the points
given (in pixels of its image): only its folder changes among the petals' folders;
resultats_complets.csv, the contact sheet, the plots and resultats.zip are rewritten, the
folder replaced at once. PETALE&lt;N&gt;/correction.json keeps the points and the date. Status: 0,
1 if the petal could not be measured (nothing changed), 2 for a usage error.

COROLANE_THREADS=N is the whole batch's thread budget (default: the cores this process may
use, by its affinity mask and its cgroup's CPU quota, as nproc says): the cuts, the
measurements and the scans' ends share it. A lone scan is cut on all N threads, several scans
at once on their share; each measurement has N / (petals at once), at least one.
SOURCE_DATE_EPOCH=S gives provenance.json the date S seconds after 1970 (UTC) instead of the
batch's own: two batches of the same scans then write the same bytes.

Ctrl-C stops the measurements under way and leaves the old results of unfinished scans as
they were; the table is written for the finished scans.
Status: 0 if every petal of every scan was measured, 1 otherwise (a scan without any petal
included), 2 for a usage error (option, -o that is not a folder, table refused),
3 when a results file or folder could not be written (disk full, protected folder),
128 + n after signal n.
</translation>
    </message>
    <message>
      <source>L'option --correct est donnée deux fois</source>
      <translation>Option --correct is given twice</translation>
    </message>
    <message>
      <source>L'option --correct attend un dossier de résultats et un numéro de pétale</source>
      <translation>Option --correct expects a results folder and a petal number</translation>
    </message>
    <message>
      <source>L'option --correct attend, après le dossier, le numéro N de PETALE&lt;N&gt;</source>
      <translation>Option --correct expects, after the folder, the number N of PETALE&lt;N&gt;</translation>
    </message>
    <message>
      <source>L'option %1 est donnée deux fois</source>
      <translation>Option %1 is given twice</translation>
    </message>
    <message>
      <source>L'option %1 attend X,Y en pixels du pétale</source>
      <translation>Option %1 expects X,Y in pixels of the petal</translation>
    </message>
    <message>
      <source>L'option --claw-cut est donnée deux fois</source>
      <translation>Option --claw-cut is given twice</translation>
    </message>
    <message>
      <source>L'option --claw-cut attend X1,Y1,X2,Y2 en pixels du pétale</source>
      <translation>Option --claw-cut expects X1,Y1,X2,Y2 in pixels of the petal</translation>
    </message>
    <message>
      <source>Option ou argument inattendu avec --correct : %1</source>
      <translation>Unexpected option or argument with --correct: %1</translation>
    </message>
    <message>
      <source>L'option --correct manque</source>
      <translation>Option --correct is missing</translation>
    </message>
    <message>
      <source>L'option --correct attend --apex X,Y et --base X,Y</source>
      <translation>Option --correct expects --apex X,Y and --base X,Y</translation>
    </message>
    <message>
      <source>%1 n'est pas le dossier des résultats d'un lot terminé (pas de %2)</source>
      <translation>%1 is not the results folder of a finished batch (no %2)</translation>
    </message>
    <message>
      <source>Le lot %1 n'a pas de pétale PETALE%2 (%3 pétales)</source>
      <translation>Batch %1 has no petal PETALE%2 (%3 petals)</translation>
    </message>
    <message>
      <source>Erreur : %1</source>
      <translation>Error: %1</translation>
    </message>
    <message>
      <source>
Rien n'a été changé dans %1
</source>
      <translation>
Nothing was changed in %1
</translation>
    </message>
    <message>
      <source>PETALE%1 corrigé ; résultats : %2
</source>
      <translation>PETALE%1 corrected; results: %2
</translation>
    </message>
  </context>
  <context>
    <name>raisons</name>
    <message>
      <source>Impossible de lire l'image : </source>
      <translation>Cannot read the image: </translation>
    </message>
    <message>
      <source>L'image est trop grande pour être mesurée : </source>
      <translation>The image is too large to be measured: </translation>
    </message>
    <message>
      <source>Impossible de lire l'image de l'onglet : </source>
      <translation>Cannot read the claw image: </translation>
    </message>
    <message>
      <source>L'image de l'onglet n'a pas la taille de l'image du pétale : </source>
      <translation>The claw image is not the size of the petal image: </translation>
    </message>
    <message>
      <source>Impossible de séparer le pétale du fond : l'image doit avoir des pixels sombres (gris 50 ou moins) et des pixels clairs.</source>
      <translation>Cannot separate the petal from the background: the image must have dark pixels (grey 50 or less) and light pixels.</translation>
    </message>
    <message>
      <source>La séparation du pétale et du fond a échoué : </source>
      <translation>Separating the petal from the background failed: </translation>
    </message>
    <message>
      <source>Aucun contour de pétale de plus de 10000 pixels carrés n'a été trouvé.</source>
      <translation>No petal outline larger than 10000 square pixels was found.</translation>
    </message>
    <message>
      <source>Impossible de lire la réponse du détecteur de l'apex et de la base : </source>
      <translation>Cannot read the answer of the apex and base detector: </translation>
    </message>
    <message>
      <source>La réponse du détecteur de l'apex et de la base ne donne pas : </source>
      <translation>The answer of the apex and base detector does not give: </translation>
    </message>
    <message>
      <source>Le détecteur place l'apex et la base sur le même point du contour du pétale : </source>
      <translation>The detector puts the apex and the base on the same point of the petal's outline: </translation>
    </message>
    <message>
      <source>Le détecteur place un point à plus de 2000000 pixels du contour du pétale : </source>
      <translation>The detector puts a point more than 2000000 pixels from the petal's outline: </translation>
    </message>
    <message>
      <source>Impossible d'écrire le fichier des résultats : </source>
      <translation>Cannot write the results file: </translation>
    </message>
    <message>
      <source>La mesure a échoué : </source>
      <translation>The measurement failed: </translation>
    </message>
    <message>
      <source>Impossible d'écrire l'image : </source>
      <translation>Cannot write the image: </translation>
    </message>
    <message>
      <source>Impossible d'écrire la réponse de l'apex et de la base : </source>
      <translation>Cannot write the apex and base answer: </translation>
    </message>
    <message>
      <source>Impossible de créer le dossier : </source>
      <translation>Cannot create the folder: </translation>
    </message>
    <message>
      <source>Le scan est trop grand pour être découpé : </source>
      <translation>The scan is too large to be cut: </translation>
    </message>
    <message>
      <source> dans result.txt</source>
      <translation> in result.txt</translation>
    </message>
    <message>
      <source>1,apex et 1,base</source>
      <translation>1,apex and 1,base</translation>
    </message>
    <message>
      <source> pixels, plus de </source>
      <translation> pixels, more than </translation>
    </message>
    <message>
      <source>L'apex et la base sont à moins de 5 pixels l'un de l'autre : placez l'apex (rouge) à la pointe du pétale et la base (bleue) au bout de l'onglet.</source>
      <translation>The apex and the base are less than 5 pixels apart: put the apex (red) at the tip of the petal and the base (blue) at the end of the claw.</translation>
    </message>
    <message>
      <source>La ligne de l'onglet ne traverse pas le contour du pétale : tracez-la en travers du pétale, là où le limbe rejoint l'onglet.</source>
      <translation>The claw line does not cross the petal's outline: draw it across the petal, where the blade meets the claw.</translation>
    </message>
    <message>
      <source>L'apex est du côté de l'onglet de la ligne verte, celui de la base : la ligne doit séparer l'apex de la base, là où le limbe rejoint l'onglet.</source>
      <translation>The apex is on the claw's side of the green line, the base's side: the line must separate the apex from the base, where the blade meets the claw.</translation>
    </message>
    <message>
      <source>L'apex et la base sont inversés : l'onglet trouvé est du côté de l'apex. Placez l'apex (rouge) à la pointe du pétale et la base (bleue) au bout de l'onglet.</source>
      <translation>The apex and the base are swapped: the claw found is on the apex's side. Put the apex (red) at the tip of the petal and the base (blue) at the end of the claw.</translation>
    </message>
    <message>
      <source>La ligne verte laisse du côté de l'onglet (celui de la base) une plus grande part du pétale que du côté du limbe : elle est trop près de l'apex, ou l'apex et la base sont inversés.</source>
      <translation>The green line leaves a larger part of the petal on the claw's side (the base's) than on the blade's: it is too close to the apex, or the apex and the base are swapped.</translation>
    </message>
    <message>
      <source>Les deux bouts de la ligne de l'onglet sont sur le même point : tracez-la en travers du pétale.</source>
      <translation>Both ends of the claw line are on the same point: draw it across the petal.</translation>
    </message>
    <message>
      <source>La base est sur la ligne de l'onglet : placez la base au bout de l'onglet, d'un côté de la ligne.</source>
      <translation>The base is on the claw line: put the base at the end of the claw, on one side of the line.</translation>
    </message>
    <message>
      <source>Aucun onglet n'a été trouvé : son contour est vide. Corrigez la ligne de l'onglet pour le désigner.</source>
      <translation>No claw was found: its outline is empty. Correct the claw line to point it out.</translation>
    </message>
  </context>
</TS>
