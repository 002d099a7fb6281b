// The terms of use in English, in the plain-text form the terms dialog renders.

export const termsEn = `# Tessaplan Terms of Use

> Last updated: 1 December 2026
> Support and the latest version of these Terms: \`https://tessaplan.example/terms\`

These Terms of Use (the "Terms") set out the conditions on which Quillmark Works provides Tessaplan.

Please read them before installing or using the Software.
Each numbered clause below is part of the agreement between you and the Maker.

---

## 1. Definitions

1. In these Terms, the following words have the meanings given below.
  - "Software" means Tessaplan, its updates and the files installed with it.
  - "Maker" means Quillmark Works, which provides the Software.
  - "User" means the person who installs or uses the Software.
  - "Project" means a folder of drawings, sound and settings created with the Software.
2. Headings are for convenience only and do not affect the meaning of these Terms.
3. The Japanese, English and Korean texts of these Terms have the same content.

## 2. Acceptance

1. By installing or using the Software, the User agrees to these Terms.
2. A User who does not agree must not install or use the Software and should remove it.

If you use the Software on behalf of a company or studio, you confirm that you may accept these Terms for it.

## 3. Licence

1. The Maker grants the User a non-exclusive, non-transferable licence to install and use the Software on computers the User controls.
2. The licence covers personal and commercial storyboard and animatic work.
3. All rights not expressly granted remain with the Maker.

## 4. Restrictions

1. The User must not:
  - copy the Software except as needed to install it and keep a backup;
  - sell, rent, lend or sublicense the Software;
  - remove or change notices of rights in the Software;
  - reverse engineer the Software, except where the law allows it;
  - use the Software to break any law or the rights of others.
2. The Maker may suspend the licence of a User who breaks these restrictions.

## 5. The User's work

1. Drawings, texts, sound and other material the User creates or imports remain the User's.
2. The Maker claims no rights in the User's Projects and does not receive them.
3. The User is responsible for having the rights to the material the User imports.

The Software keeps Projects on the User's own computer; the Maker cannot recover them for you.

## 6. Project files and backups

1. The Software saves Projects as folders and keeps automatic saves in the "Auto Saves" folder.
2. The User should keep backups, especially:
  - before moving a Project to another computer;
  - before updating the Software;
  - before sending a Project as a package.
3. The Maker is not responsible for loss of data caused by hardware failure, deletion by other programs or storage outside the User's control.

## 7. Third-party components

1. The Software includes components licensed by third parties, among them a video encoder and fonts.
2. Those components are subject to their own licences, which prevail for those components.

The list of components and their licences is included with the Software.

## 8. Exports and other programs

1. The Software exports PDF, PNG, MP4 and WAV files and can hand cuts over to a compositing program.
2. When handing cuts over, the Software may:
  - install a script into the compositing program's folders;
  - start the compositing program with that script.
3. The User's use of other programs is governed by their own terms.

## 9. Updates

1. The Software may check for updates when it starts and when the User asks.
2. An update is installed only after the User agrees and only when its signature is valid.
3. These Terms apply to every update unless it comes with terms of its own.

## 10. Privacy

1. The Software does not send Projects or drawings to the Maker.
2. When checking for updates, the Software sends only:
  - its version number;
  - the name of the platform;
  - the network address needed to make the connection.
3. Error logs are kept on the User's computer and are sent to no one unless the User does so.

## 11. Disclaimer

1. The Software is provided "as is", without warranty of any kind.
2. The Maker does not warrant that the Software is free of errors or will run without interruption.
3. The User uses the Software at the User's own risk.

Some places do not allow certain warranties to be excluded; there the exclusions apply only as far as the law allows.

## 12. Limitation of liability

1. The Maker is not liable for indirect, incidental or consequential damages.
2. The Maker's liability is in any case limited to the larger of:
  - the amount the User paid for the Software;
  - one thousand yen.
3. These limits do not apply to damage caused by the Maker's intent or gross negligence.

## 13. Termination

1. The licence ends when the User breaks these Terms and does not remedy the breach.
2. When the licence ends, the User must stop using the Software and remove it.
3. Sections 5, 11 and 12 remain in force after the licence ends.

## 14. Changes to these Terms

1. The Maker may change these Terms with notice in the Software or on its web site.
2. A User who goes on using the Software after a change agrees to the changed Terms.

If you do not agree to a change, stop using the Software.

## 15. Law and contact

1. These Terms are governed by the laws of Japan.
2. Disputes go to the exclusive jurisdiction of:
  - the Tokyo District Court, as the court of first instance;
  - or another court that the law makes competent.
3. If a provision is held invalid, the other provisions remain in force.

Questions about these Terms can be sent through the address in the note at the top.

Thank you for using Tessaplan.
Quillmark Works
`;
