<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Displays help on commandline options.</source>
        <translation>Muestra la ayuda de las opciones de la línea de órdenes.</translation>
    </message>
    <message>
        <source>Displays help including Qt specific options.</source>
        <translation>Muestra la ayuda, incluidas las opciones propias de Qt.</translation>
    </message>
</context>
<context>
    <name>core</name>
    <message>
        <source>config file not exist.</source>
        <translation>Falta el archivo de configuración.</translation>
    </message>
    <message>
        <source>configuration file error.</source>
        <translation>Error en el archivo de configuración.</translation>
    </message>
    <message>
        <source>%1 downloads total.</source>
        <translation>Ya hay %1 descargas en curso.</translation>
    </message>
    <message>
        <source>No video address or identifier in the text.</source>
        <translation>El texto no contiene ninguna dirección ni identificador de vídeo.</translation>
    </message>
    <message>
        <source>Network error. check your network first.</source>
        <translation>Error de red. Compruebe primero su conexión de red.</translation>
    </message>
    <message>
        <source>Bad information response</source>
        <translation>Respuesta de información no válida</translation>
    </message>
    <message>
        <source>this video may not be open</source>
        <translation>Es posible que este vídeo no sea público.</translation>
    </message>
    <message>
        <source>an error occured</source>
        <translation>Se ha producido un error.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is being downloaded by another task.</source>
        <translation>Otra tarea ya está descargando «%1».</translation>
    </message>
    <message>
        <source>Error decoding URL style (%XX) encoded string at position %1</source>
        <translation>Error al descodificar la codificación URL (%XX) en la posición %1</translation>
    </message>
    <message>
        <source>Invalid URL encoded character (%1) at position %2</source>
        <translation>Carácter con codificación URL no válido (%1) en la posición %2</translation>
    </message>
    <message>
        <source>Retrieving video information...</source>
        <translation>Obteniendo la información del vídeo…</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Buscando…</translation>
    </message>
    <message>
        <source>Grabing, stand by please...</source>
        <translation>Preparando, espere por favor…</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Time out</source>
        <translation>Expirado</translation>
    </message>
    <message>
        <source>%1 Bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s, %4 left</source>
        <translation>%1 de %2, %3/s, quedan %4</translation>
    </message>
    <message>
        <source>Time: %1 Seconds</source>
        <translation>Duración: %1 segundos</translation>
    </message>
    <message>
        <source>Time: %1 Minutes</source>
        <translation>Duración: %1 minutos</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>En cola</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintento</translation>
    </message>
    <message>
        <source>Broken off at %1 %; try %2 of %3 in %4</source>
        <translation>Interrumpida al %1 %; intento %2 de %3 en %4</translation>
    </message>
</context>
<context>
    <name>file_opener</name>
    <message>
        <source>the folder %1</source>
        <translation>la carpeta %1</translation>
    </message>
    <message>
        <source>the file %1</source>
        <translation>el archivo %1</translation>
    </message>
</context>
<context>
    <name>gf::ui::TAboutForm</name>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>The Youtube video downloader.</source>
        <translation>El descargador de vídeos de Youtube.</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
    </message>
</context>
<context>
    <name>gf::ui::TConfirmForm</name>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>gf::ui::TDownForm</name>
    <message>
        <source>Youtube URL</source>
        <translation>URL de Youtube</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Please input URL or ID</source>
        <translation>Introduzca una URL o un ID.</translation>
    </message>
</context>
<context>
    <name>gf::ui::TGF_MainForm</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>«%1» no es un número entero válido</translation>
    </message>
    <message>
        <source>&amp;Task</source>
        <translation>&amp;Tarea</translation>
    </message>
    <message>
        <source>&amp;Add new Youtube URL</source>
        <translation>Añadir nueva &amp;URL de YouTube</translation>
    </message>
    <message>
        <source>&amp;Simply search</source>
        <translation>&amp;Búsqueda simple</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Configuración</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>H&amp;elp</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Acerca de</translation>
    </message>
    <message>
        <source>Stop download</source>
        <translation>Detener la descarga</translation>
    </message>
    <message>
        <source>Delete from list</source>
        <translation>Quitar de la lista</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Abrir la carpeta</translation>
    </message>
    <message>
        <source>Download this again</source>
        <translation>Descargar de nuevo</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reanudar</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Abrir el archivo</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <translation>Mostrar en la carpeta</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Add a new task</source>
        <translation>Añadir una tarea</translation>
    </message>
    <message>
        <source>Download again</source>
        <translation>Descargar de nuevo</translation>
    </message>
    <message>
        <source>Simply search</source>
        <translation>Búsqueda simple</translation>
    </message>
    <message>
        <source>Help file not found.</source>
        <translation>No se encontró el archivo de ayuda.</translation>
    </message>
    <message>
        <source>Can&apos;t delete while downloading</source>
        <translation>No se puede quitar mientras hay descargas en curso</translation>
    </message>
    <message>
        <source>Do you wish to continue ?</source>
        <translation>¿Desea continuar?</translation>
    </message>
    <message>
        <source>The file is no longer there.</source>
        <translation>El archivo ya no existe.</translation>
    </message>
</context>
<context>
    <name>gf::ui::TOptionForm</name>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>Use proxy (http proxy)</source>
        <translation>Usar proxy (proxy HTTP)</translation>
    </message>
    <message>
        <source>Logs out</source>
        <translation>Guardar registro</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Downloads at once:</source>
        <translation>Descargas simultáneas:</translation>
    </message>
    <message>
        <source>Queue further downloads</source>
        <translation>Poner en cola el resto</translation>
    </message>
    <message>
        <source>Retries after a break:</source>
        <translation>Reintentos tras un corte:</translation>
    </message>
    <message>
        <source>Connections per download:</source>
        <translation>Conexiones por descarga:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Store folder (DOCUMENTS, TEMP, USER are supported)</source>
        <translation>Carpeta de destino (se admiten DOCUMENTS, TEMP, USER)</translation>
    </message>
    <message>
        <source>Capacity for files list in window</source>
        <translation>Máximo de entradas en la lista</translation>
    </message>
</context>
<context>
    <name>gf::ui::TPickDownloadForm</name>
    <message>
        <source>Search result</source>
        <translation>Resultados de la búsqueda</translation>
    </message>
    <message>
        <source>Download %1</source>
        <translation>Descargar: %1</translation>
    </message>
</context>
<context>
    <name>gf::ui::TSearchForm</name>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Go Search</source>
        <translation>Buscar</translation>
    </message>
</context>
<context>
    <name>gf::ui::TSelectForm</name>
    <message>
        <source>pick a format to download</source>
        <translation>elija un formato para descargar</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Selección</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Please pick one format</source>
        <translation>Elija un formato.</translation>
    </message>
    <message>
        <source>The file name is too long.</source>
        <translation>El nombre del archivo es demasiado largo.</translation>
    </message>
</context>
<context>
    <name>gf::ui::busy_wait</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>gf::ui::dialog_support</name>
    <message>
        <source>Could not open %1.
This desktop has no program set to open it.</source>
        <translation>No se pudo abrir %1.
Este escritorio no tiene ningún programa configurado para abrirlo.</translation>
    </message>
    <message>
        <source>Select folder to store videos</source>
        <translation>Seleccione la carpeta donde guardar los vídeos</translation>
    </message>
</context>
<context>
    <name>gf::ui::help_window</name>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Contenido</translation>
    </message>
    <message>
        <source>Help page</source>
        <translation>Página de ayuda</translation>
    </message>
</context>
<context>
    <name>gf::ui::notifier</name>
    <message>
        <source>Download finished</source>
        <translation>Descarga finalizada</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>La descarga ha fallado</translation>
    </message>
    <message>
        <source>Download timed out</source>
        <translation>Se agotó el tiempo de espera de la descarga</translation>
    </message>
</context>
<context>
    <name>gf::ui::task_model</name>
    <message>
        <source>SN</source>
        <translation>N.º</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Tamaño</translation>
    </message>
</context>
<context>
    <name>gf::ui::window_desktop</name>
    <message>
        <source>Add Youtube URL</source>
        <translation>Añadir URL de Youtube</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>address</source>
        <translation>dirección</translation>
    </message>
    <message>
        <source>A video&apos;s page address (or identifier) to add at once.</source>
        <translation>Dirección de la página de un vídeo (o su identificador) para añadirlo de inmediato.</translation>
    </message>
    <message>
        <source>[address]</source>
        <translation>[dirección]</translation>
    </message>
    <message>
        <source>GlimmerFetch already runs in this folder and did not answer; the address was not handed over.
</source>
        <translation>GlimmerFetch ya se está ejecutando en esta carpeta y no ha respondido; la dirección no se ha entregado.
</translation>
    </message>
    <message>
        <source>Downloads videos from the video service into a folder, three at a time unless the options say otherwise. The configuration, the list and the log live in the folder the program starts in.</source>
        <translation>Descarga vídeos del servicio de vídeo en una carpeta, tres a la vez salvo que las opciones indiquen otra cosa. La configuración, la lista y el registro se guardan en la carpeta desde la que se inicia el programa.</translation>
    </message>
</context>
</TS>
