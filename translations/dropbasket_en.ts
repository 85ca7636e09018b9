<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Autostart</name>
    <message>
        <source>无法登录时启动：%1的路径含有控制字符或不是 UTF-8，自启动项无法写入它：</source>
        <translation>Cannot start at login: the path of %1 holds control characters or is not UTF-8, which an autostart entry cannot hold: </translation>
    </message>
    <message>
        <source>程序</source>
        <translation>the program</translation>
    </message>
    <message>
        <source>设置文件</source>
        <translation>the settings file</translation>
    </message>
</context>
<context>
    <name>BasketHistory</name>
    <message>
        <source>保存历史无法读取，已将它改名为 %1 并开始新的保存历史。</source>
        <translation>The history of drops could not be read. It was renamed to %1 and a new history was started.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>撤销上次保存</source>
        <translation>Undo Last Drop</translation>
    </message>
    <message>
        <source>没有记录保存历史（见选项），无法撤销。</source>
        <translation>No history of drops is kept (see Options), so there is nothing to undo.</translation>
    </message>
    <message>
        <source>无法读取保存历史：</source>
        <translation>Cannot read the history of drops: </translation>
    </message>
    <message>
        <source>没有可以撤销的保存。</source>
        <translation>There is no drop to undo.</translation>
    </message>
    <message>
        <source>%1（保存后已被修改）</source>
        <translation>%1 (changed since it was saved)</translation>
    </message>
    <message>
        <source>%1（无法移到回收站）</source>
        <translation>%1 (the trash would not take it)</translation>
    </message>
    <message>
        <source>以下文件仍保留在原处：</source>
        <translation>These files were left where they are:</translation>
    </message>
</context>
<context>
    <name>DropDataWait</name>
    <message>
        <source>拖放来源程序</source>
        <translation>the drag&apos;s source</translation>
    </message>
    <message>
        <source>正在等待 %1 提供数据…</source>
        <translation>Waiting for %1…</translation>
    </message>
    <message>
        <source>%1 在 %2 秒内没有提供拖放的数据，未能保存。</source>
        <translation>%1 did not hand over the dropped data within %2 seconds; nothing was saved.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>DropNotifier</name>
    <message>
        <source>到 %1（%2）</source>
        <translation>to %1 (%2)</translation>
    </message>
    <message>
        <source>在文件夹中显示</source>
        <translation>Show in Folder</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>DropSaver</name>
    <message>
        <source>这里的文件系统在重命名文件夹时会丢失其内容，所以这个文件夹是直接在它的名称下复制的。</source>
        <translation>The file system here loses a folder&apos;s contents when the folder is renamed, so this folder was copied in place under its name.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>DropSummary</name>
    <message>
        <source>%1 个文件</source>
        <translation>%1 files</translation>
    </message>
    <message>
        <source>保存到 %1（%2）</source>
        <translation>Saving to %1 (%2)</translation>
    </message>
    <message>
        <source>已保存 %1 到 %2（%3），%4</source>
        <translation>Saved %1 to %2 (%3), %4</translation>
    </message>
</context>
<context>
    <name>HtmlClipDocument</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>NoTargetBox</name>
    <message>
        <source>尚未定义存放目标，请先到选项里定义存放目标！</source>
        <translation>No save target is defined yet. Please define one in the Options first!</translation>
    </message>
    <message>
        <source>现在打开选项吗？</source>
        <translation>Open the Options now?</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>OpenFolder</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>目标文件夹不存在：</source>
        <translation>The target folder does not exist:</translation>
    </message>
    <message>
        <source>无法打开目标文件夹：</source>
        <translation>Could not open the target folder:</translation>
    </message>
</context>
<context>
    <name>OpenUrl</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>无法读取链接文件：</source>
        <translation>The link file cannot be read:</translation>
    </message>
    <message>
        <source>链接文件里没有网址：</source>
        <translation>The link file holds no address:</translation>
    </message>
    <message>
        <source>只打开 http、https、ftp 和 mailto 网址，此链接未打开：</source>
        <translation>Only http, https, ftp and mailto addresses are opened; this link was not:</translation>
    </message>
    <message>
        <source>无法启动网页浏览器（xdg-open）：</source>
        <translation>The web browser (xdg-open) could not be started:</translation>
    </message>
</context>
<context>
    <name>Paste</name>
    <message>
        <source>图片</source>
        <translation>Picture</translation>
    </message>
</context>
<context>
    <name>SaveProgress</name>
    <message>
        <source>正在保存 %1/%2 个文件</source>
        <translation>Saving %1/%2 files</translation>
    </message>
    <message>
        <source>正在保存</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>，已保存 %1 个文件</source>
        <translation>, %1 files saved</translation>
    </message>
    <message>
        <source>，%1</source>
        <translation>, %1</translation>
    </message>
    <message>
        <source>，%1 / %2</source>
        <translation>, %1 / %2</translation>
    </message>
</context>
<context>
    <name>ShelfWindow</name>
    <message>
        <source>最近保存</source>
        <translation>Recent Drops</translation>
    </message>
    <message>
        <source>筛选</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>目标</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>在文件夹中显示(&amp;S)</source>
        <translation>&amp;Show in Folder</translation>
    </message>
    <message>
        <source>移到回收站(&amp;T)</source>
        <translation>Move to &amp;Trash</translation>
    </message>
    <message>
        <source>从列表中移除(&amp;M)</source>
        <translation>Re&amp;move from List</translation>
    </message>
    <message>
        <source>没有记录保存历史（见选项）。</source>
        <translation>No history of drops is kept (see Options).</translation>
    </message>
    <message>
        <source>还没有保存过。</source>
        <translation>Nothing has been dropped yet.</translation>
    </message>
    <message>
        <source>无法读取保存历史：</source>
        <translation>Cannot read the history of drops: </translation>
    </message>
    <message>
        <source>昨天 %1</source>
        <translation>Yesterday %1</translation>
    </message>
</context>
<context>
    <name>TargetTiles</name>
    <message>
        <source>选择目标</source>
        <translation>Choose Target</translation>
    </message>
</context>
<context>
    <name>TAboutDlg</name>
    <message>
        <source>版本：</source>
        <translation>Version : </translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;Ok</translation>
    </message>
</context>
<context>
    <name>TBasketDlg</name>
    <message>
        <source>剪贴板内容的提供程序没有响应，未能粘贴。</source>
        <translation>The program that holds the clipboard does not answer; nothing was pasted.</translation>
    </message>
    <message>
        <source>未能读取剪贴板，未能粘贴。</source>
        <translation>The clipboard could not be read; nothing was pasted.</translation>
    </message>
    <message>
        <source>以下文件未能保存：</source>
        <translation>These files could not be saved:</translation>
    </message>
    <message>
        <source>……另有 %1 个文件</source>
        <translation>…and %1 more files</translation>
    </message>
    <message>
        <source>目标(&amp;T)</source>
        <translation>&amp;Targets</translation>
    </message>
    <message>
        <source>无(&amp;Z)</source>
        <translation>&amp;None</translation>
    </message>
    <message>
        <source>粘贴(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>撤销上次保存(&amp;U)</source>
        <translation>&amp;Undo Last Drop</translation>
    </message>
    <message>
        <source>最近保存(&amp;R)…</source>
        <translation>&amp;Recent Drops…</translation>
    </message>
    <message>
        <source>打开目标文件夹(&amp;F)</source>
        <translation>Open Target &amp;Folder</translation>
    </message>
    <message>
        <source>登录时启动(&amp;L)</source>
        <translation>Start at &amp;Login</translation>
    </message>
    <message>
        <source>选项(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>退出(&amp;x)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>发现更新版本的程序，是否现在更新？</source>
        <translation>A newer version of the program is available. Update now?</translation>
    </message>
    <message>
        <source>新版本检查</source>
        <translation>Update Check</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>取消保存(&amp;C)</source>
        <translation>&amp;Cancel Save</translation>
    </message>
    <message>
        <source>正在保存文件，退出将取消保存。确定要退出吗？</source>
        <translation>Files are being saved; exiting cancels the save. Exit anyway?</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>已新建存放目标“%1”：%2</source>
        <translation>Created the save target “%1”: %2</translation>
    </message>
</context>
<context>
    <name>TOptionsDlg</name>
    <message>
        <source>选项</source>
        <translation>Options</translation>
    </message>
    <message>
        <source> 保存目标 </source>
        <translation> Save Targets </translation>
    </message>
    <message>
        <source> 拖放篮选项 </source>
        <translation> Basket Options </translation>
    </message>
    <message>
        <source>目标</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>双击修改目标项目</source>
        <translation>Double-click to edit a target</translation>
    </message>
    <message>
        <source>增加目标项目</source>
        <translation>Add a target</translation>
    </message>
    <message>
        <source>删除目标项目</source>
        <translation>Delete the selected targets</translation>
    </message>
    <message>
        <source>选择项目上移</source>
        <translation>Move the selected target up</translation>
    </message>
    <message>
        <source>选择项目下移</source>
        <translation>Move the selected target down</translation>
    </message>
    <message>
        <source>不透明度(1-256)：</source>
        <translation>Opacity (1-256):</translation>
    </message>
    <message>
        <source>记录保存历史</source>
        <translation>Keep a history of drops</translation>
    </message>
    <message>
        <source>不在任务栏显示</source>
        <translation>No taskbar button</translation>
    </message>
    <message>
        <source>保存后显示通知</source>
        <translation>Notify after saving</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>输入了不正确的数字！</source>
        <translation>That is not a valid number!</translation>
    </message>
    <message>
        <source>输入的不透明度值超出范围，只能在1到256之间！</source>
        <translation>The opacity is out of range; it must be between 1 and 256!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>同名目标已经存在，是否覆盖？</source>
        <translation>A target with this name already exists. Replace it?</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>确实要删除这些目标吗？</source>
        <translation>Really delete these targets?</translation>
    </message>
</context>
<context>
    <name>TTargetItemDlg</name>
    <message>
        <source>目标项</source>
        <translation>Target</translation>
    </message>
    <message>
        <source> 保存位置 </source>
        <translation> Save Location </translation>
    </message>
    <message>
        <source>目标：</source>
        <translation>Target:</translation>
    </message>
    <message>
        <source>路径：</source>
        <translation>Path:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source> 文本保存格式 </source>
        <translation> Text Format </translation>
    </message>
    <message>
        <source> 拖放Web图片时的附加信息 </source>
        <translation> Extra Information with Web Pictures </translation>
    </message>
    <message>
        <source>文本，HTML</source>
        <translation>Text, HTML</translation>
    </message>
    <message>
        <source>选择目标路径</source>
        <translation>Choose the Target Folder</translation>
    </message>
    <message>
        <source>目标名不可为空！</source>
        <translation>The target name must not be empty!</translation>
    </message>
    <message>
        <source>目标名不可包含换行符！</source>
        <translation>The target name must not contain a line break!</translation>
    </message>
    <message>
        <source>目标路径不可为空！</source>
        <translation>The target path must not be empty!</translation>
    </message>
    <message>
        <source>目标路径不可包含换行符！</source>
        <translation>The target path must not contain a line break!</translation>
    </message>
    <message>
        <source>目标路径不存在！</source>
        <translation>The target path does not exist!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
</TS>
